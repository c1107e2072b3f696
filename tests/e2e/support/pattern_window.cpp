/*
 * Puts a window of known colours on the screen from a connection of its own. For each pixel it
 * computes pattern() and maps that to the nearest colour the screen shows exactly. It writes those
 * pixels into an off-screen pixmap and sets the pixmap as the window's background, so that the
 * server repaints the window itself. Connection holds the display, the colour table and the
 * pixmap, and the destructor frees the last two before it closes the display.
 */
#include "tests/e2e/support/pattern_window.h"

// Before the X headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include "tests/e2e/support/x_connection.h"
#include "tests/support/screen_colours.h"

#include <X11/Xutil.h>

#include <cstdlib>
#include <optional>

namespace e2e {

struct PatternWindow::Connection {
    Display* display = nullptr;
    std::optional<test::ExactColours> colours;
    Pixmap pixmap = None;
};

Rgb PatternWindow::pattern(int x, int y)
{
    // Each channel wraps modulo 256: at x = 90, red is 270, stored as 14. At (3, 6) the colour is
    // (9, 30, 69).
    return { std::uint8_t(x * 3), std::uint8_t(y * 5), std::uint8_t((x + 2 * y) / 3 + 64) };
}

PatternWindow::PatternWindow(int x, int y, int width, int height) : m_connection(new Connection)
{
    auto* display = open_test_display();
    if (display == nullptr) {
        ADD_FAILURE() << "the X display could not be opened";
        return;
    }
    m_connection->display = display;
    int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    int depth = DefaultDepth(display, screen);
    // Built in place inside Connection after the display has opened, so that the colour table
    // lives exactly as long as the connection.
    auto const& colours = m_connection->colours.emplace(display);
    if (!colours.problem().empty()) {
        ADD_FAILURE() << "no known colours on the screen: " << colours.problem();
        return;
    }

    Window root = RootWindow(display, screen);
    m_connection->pixmap =
        XCreatePixmap(display, root, unsigned(width), unsigned(height), unsigned(depth));
    XImage* image = XCreateImage(display, visual, unsigned(depth), ZPixmap, 0, nullptr,
                                 unsigned(width), unsigned(height), 32, 0);
    // Allocated with malloc because XDestroyImage frees this buffer together with the image.
    image->data = static_cast<char*>(std::malloc(std::size_t(image->bytes_per_line) * height));
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            auto colour = pattern(column, row);
            XPutPixel(image, column, row, colours.nearest(colour).pixel);
        }
    GC gc = XCreateGC(display, m_connection->pixmap, 0, nullptr);
    XPutImage(display, m_connection->pixmap, gc, image, 0, 0, 0, 0, unsigned(width),
              unsigned(height));
    XFreeGC(display, gc);
    XDestroyImage(image);

    XSetWindowAttributes attributes {};
    // Override-redirect keeps the window manager from moving or decorating the window, so its
    // pixels land exactly at x, y.
    attributes.override_redirect = True;
    attributes.background_pixmap = m_connection->pixmap;
    m_window = XCreateWindow(display, root, x, y, unsigned(width), unsigned(height), 0, depth,
                             InputOutput, visual, CWOverrideRedirect | CWBackPixmap, &attributes);
    XStoreName(display, m_window, "e2e pattern");
    XMapRaised(display, m_window);
    // The server has mapped and painted it once it has answered a request sent after the map.
    XSync(display, False);
    XWindowAttributes mapped;
    if (!XGetWindowAttributes(display, m_window, &mapped) || mapped.map_state != IsViewable)
        ADD_FAILURE() << "the pattern window is not on the screen";
}

PatternWindow::~PatternWindow()
{
    if (m_connection->display != nullptr) {
        if (m_window != 0)
            XDestroyWindow(m_connection->display, m_window);
        if (m_connection->pixmap != None)
            XFreePixmap(m_connection->display, m_connection->pixmap);
        // The colour table is dropped while its display is still open.
        m_connection->colours.reset();
        XCloseDisplay(m_connection->display);
    }
    delete m_connection;
}

} // namespace e2e
