#include "platform/os_error.h"

#include <cerrno>
#include <cstring>

namespace platform {

std::string os_error_text(int code)
{
    char buffer[256];
    // The GNU strerror_r returns a pointer, to the buffer or to a static message.
    char const* message = strerror_r(code, buffer, sizeof buffer);
    return std::string(message) + " (os error " + std::to_string(code) + ")";
}

std::string last_os_error_text()
{
    return os_error_text(errno);
}

}
