/*
 * Fills the buffer by calling getrandom until every byte is written, since a call may return fewer
 * bytes than asked or be interrupted by a signal.
 */
#include "platform/random.h"

#include "platform/os_error.h"

#include <cerrno>
#include <sys/random.h>

namespace platform {

Result<> fill_random(std::span<std::uint8_t> buffer)
{
    while (!buffer.empty()) {
        ssize_t count = ::getrandom(buffer.data(), buffer.size(), 0);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return fail(last_os_error_text());
        }
        // Skips past the bytes this call wrote, so the next call fills only the rest; an empty
        // buffer never calls getrandom at all.
        buffer = buffer.subspan(static_cast<std::size_t>(count));
    }
    return {};
}

} // namespace platform
