#include "tests/e2e/support/compositor.h"

// Before the X headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include "tests/e2e/support/x_connection.h"

#include <fstream>
#include <string>
#include <vector>

namespace e2e {

Compositor::Compositor()
{
    // An empty configuration: the defaults, and nothing of the system's.
    auto config = (m_folder / "picom.conf").string();
    std::ofstream empty(config);
    Display* display = open_test_display();
    if (display == nullptr) {
        ADD_FAILURE() << "the X display could not be opened";
        return;
    }
    Atom selection = XInternAtom(display, "_NET_WM_CM_S0", False);
    m_service = std::make_unique<DesktopService>(
        std::vector<std::string> { "picom", "--config", config, "--backend", "xrender" },
        "take over compositing", [&] { return XGetSelectionOwner(display, selection) != None; });
    XCloseDisplay(display);
}

Compositor::~Compositor() = default;

} // namespace e2e
