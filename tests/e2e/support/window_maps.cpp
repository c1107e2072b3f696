#include "tests/e2e/support/window_maps.h"

// Before the X headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include "tests/e2e/support/x_connection.h"

namespace e2e {

struct WindowMaps::Connection {
    Display* display = nullptr;
};

WindowMaps::WindowMaps() : m_connection(new Connection)
{
    auto* display = m_connection->display = open_test_display();
    if (display == nullptr) {
        ADD_FAILURE() << "the X display could not be opened";
        return;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    // From here on every map reaches this connection.
    XSync(display, False);
}

WindowMaps::~WindowMaps()
{
    if (m_connection->display != nullptr)
        XCloseDisplay(m_connection->display);
    delete m_connection;
}

std::vector<unsigned long> WindowMaps::mapped()
{
    auto* display = m_connection->display;
    if (display == nullptr)
        return m_mapped;
    // The server answers only after the events of what it handled before are queued here.
    XSync(display, False);
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify)
            m_mapped.push_back(event.xmap.window);
    }
    return m_mapped;
}

} // namespace e2e
