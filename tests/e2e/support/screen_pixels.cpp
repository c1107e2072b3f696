/*
 * Reads areas of the screen over an X connection opened for each read, and turns their pixels into
 * RGB images. The waits poll these reads of a window's area until it is painted, has changed or
 * stays still. wait_for_page chains wait_for_painted and a poll for stillness.
 */
#include "tests/e2e/support/screen_pixels.h"

// Before the X headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include "tests/e2e/support/x_connection.h"
#include "tests/support/poll_until.h"
#include "tests/support/screen_colours.h"

#include <X11/Xutil.h>

namespace e2e {

std::optional<Image> read_screen(int x, int y, int width, int height)
{
    auto* display = open_test_display();
    if (display == nullptr) {
        ADD_FAILURE() << "the X display could not be opened";
        return std::nullopt;
    }
    XImage* area = XGetImage(display, DefaultRootWindow(display), x, y, unsigned(width),
                             unsigned(height), AllPlanes, ZPixmap);
    std::optional<Image> image;
    if (area == nullptr) {
        ADD_FAILURE() << "the screen area " << width << "x" << height << "+" << x << "+" << y
                      << " could not be read";
    } else {
        // Pixel values are gathered row by row so that colours_of_pixels converts them all in one
        // call. The image keeps three bytes per pixel in the same row-major order, so a 2x1 area
        // gives six bytes.
        std::vector<unsigned long> pixels;
        pixels.reserve(std::size_t(width) * std::size_t(height));
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                pixels.push_back(XGetPixel(area, column, row));
        XDestroyImage(area);
        image = Image { width, height, {} };
        image->rgb.reserve(pixels.size() * 3);
        for (auto colour : test::colours_of_pixels(display, pixels))
            image->rgb.insert(image->rgb.end(), { colour.red, colour.green, colour.blue });
    }
    XCloseDisplay(display);
    return image;
}

} // namespace e2e

namespace e2e {

std::optional<Image> read_window(WindowInfo const& window)
{
    return read_screen(window.x, window.y, window.width, window.height);
}

bool wait_for_change(WindowInfo const& window, Image const& before, std::chrono::milliseconds limit)
{
    auto changed = [&] {
        auto shown = read_window(window);
        return shown && shown->rgb != before.rgb;
    };
    bool done = test::poll_until(changed, limit, 50ms);
    EXPECT_TRUE(done) << "the window " << window << " did not change within " << limit.count()
                      << " ms";
    return done;
}

bool wait_for_painted(WindowInfo const& window, std::chrono::milliseconds limit)
{
    auto painted = [&] {
        auto shown = read_window(window);
        // An area of zero width or height has no pixel at (0, 0) to compare with.
        if (!shown || shown->rgb.size() < 3)
            return false;
        auto first = shown->at(0, 0);
        // Every pixel is compared with an image that has the top-left colour everywhere, so any
        // difference means more than one colour is shown.
        return !differences(*shown, [first](int, int) { return first; }).empty();
    };
    bool done = test::poll_until(painted, limit, 100ms);
    EXPECT_TRUE(done) << "the window " << window << " still shows one colour after "
                      << limit.count() << " ms";
    return done;
}

bool wait_for_page(WindowInfo const& window, std::chrono::milliseconds quiet,
                   std::chrono::milliseconds limit)
{
    // The limit applies to painting and then again to stillness, so the whole wait can last up to
    // about twice limit.
    if (!wait_for_painted(window, limit))
        return false;
    std::optional<Image> last;
    auto same_since = std::chrono::steady_clock::now();
    auto still = [&] {
        auto shown = read_window(window);
        auto now = std::chrono::steady_clock::now();
        // A failed read, the first read (no last image yet) or any changed pixel restarts the
        // quiet period. With quiet 400 ms and the last change seen at t, the wait succeeds at the
        // first poll at or after t + 400 ms.
        if (!shown || !last || shown->rgb != last->rgb) {
            last = std::move(shown);
            same_since = now;
            return false;
        }
        return now - same_since >= quiet;
    };
    bool done = test::poll_until(still, limit, 50ms);
    EXPECT_TRUE(done) << "the window " << window << " kept changing for " << limit.count() << " ms";
    return done;
}

} // namespace e2e
