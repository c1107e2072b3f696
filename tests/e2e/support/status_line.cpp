#include "tests/e2e/support/status_line.h"

#include "tests/e2e/support/screen_pixels.h"

namespace e2e {

namespace {

// The background of the settings page's status line while it shows an error.
constexpr Rgb error_background { 0xff, 0xf1, 0xf0 };

} // namespace

bool shows_an_error(WindowInfo const& window)
{
    auto shown = read_window(window);
    if (!shown)
        return false;
    int matching = 0;
    for (int y = 0; y < shown->height; ++y)
        for (int x = 0; x < shown->width; ++x)
            if (shown->at(x, y) == error_background)
                ++matching;
    return matching > 4000;
}

} // namespace e2e
