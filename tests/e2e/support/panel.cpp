#include "tests/e2e/support/panel.h"

#include "tests/support/poll_until.h"

// Before the X headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include "tests/e2e/support/x_connection.h"

#include <X11/Xatom.h>

#include <chrono>
#include <vector>

namespace e2e {

struct Panel::Connection {
    Display* display = nullptr;
    Window window = None;
};

namespace {

// Sets a property of 32-bit items on the window.
void set_property(Display* display, Window window, char const* name, Atom type,
                  std::vector<long> const& items)
{
    XChangeProperty(display, window, XInternAtom(display, name, False), type, 32, PropModeReplace,
                    reinterpret_cast<unsigned char const*>(items.data()), int(items.size()));
}

} // namespace

Panel::Panel(int height) : m_connection(new Connection)
{
    auto* display = open_test_display();
    if (display == nullptr) {
        ADD_FAILURE() << "the X display could not be opened";
        return;
    }
    m_connection->display = display;
    int screen = DefaultScreen(display);
    int width = DisplayWidth(display, screen);
    int screen_height = DisplayHeight(display, screen);
    Window window =
        XCreateSimpleWindow(display, RootWindow(display, screen), 0, screen_height - height,
                            unsigned(width), unsigned(height), 0, 0, BlackPixel(display, screen));
    m_connection->window = window;
    XStoreName(display, window, "e2e panel");
    set_property(display, window, "_NET_WM_WINDOW_TYPE", XA_ATOM,
                 { long(XInternAtom(display, "_NET_WM_WINDOW_TYPE_DOCK", False)) });
    // Left, right, top, bottom, then where along each edge: all along the foot.
    set_property(display, window, "_NET_WM_STRUT_PARTIAL", XA_CARDINAL,
                 { 0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, width - 1 });
    set_property(display, window, "_NET_WM_STRUT", XA_CARDINAL, { 0, 0, 0, height });
    // A window manager that is still starting may miss a window mapped meanwhile, and never
    // manage it: until one does (it gives the window its WM_STATE), the panel is mapped again.
    Atom wm_state = XInternAtom(display, "WM_STATE", False);
    auto is_managed = [&] {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, left = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(display, window, wm_state, 0, 2, False, wm_state, &type, &format, &count,
                           &left, &data);
        if (data != nullptr)
            XFree(data);
        return type == wm_state;
    };
    bool managed = false;
    for (int attempt = 0; attempt < 20 && !managed; ++attempt) {
        XUnmapWindow(display, window);
        XMapWindow(display, window);
        XFlush(display);
        managed = test::poll_until(is_managed, std::chrono::seconds(1));
    }
    if (!managed) {
        ADD_FAILURE() << "no window manager took the panel";
        return;
    }
    std::vector<unsigned long> area;
    auto leaves_it_out = [&] {
        area = root_property(display, "_NET_WORKAREA", XA_CARDINAL);
        return area.size() >= 4 && long(area[1] + area[3]) == screen_height - height;
    };
    m_ready = test::poll_until(leaves_it_out, std::chrono::seconds(20));
    EXPECT_TRUE(m_ready) << "the window manager's work area does not leave out the panel: "
                         << testing::PrintToString(area);
}

Panel::~Panel()
{
    if (m_connection->display != nullptr) {
        if (m_connection->window != None)
            XDestroyWindow(m_connection->display, m_connection->window);
        XCloseDisplay(m_connection->display);
    }
    delete m_connection;
}

} // namespace e2e
