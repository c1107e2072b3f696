#include "platform/screen.h"

namespace platform {

Result<> check_desktop_size(std::int64_t width, std::int64_t height)
{
    // Both factors are at least 1 and the product is checked against the limit by division, so
    // no value of either can overflow the test.
    if (width < 1 || height < 1 || width > max_desktop_pixels / height)
        return fail("Недопустимый размер рабочего стола");
    return {};
}

} // namespace platform
