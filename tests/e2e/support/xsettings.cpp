#include "tests/e2e/support/xsettings.h"

// Before the X headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include "tests/e2e/support/x_connection.h"

#include <signal.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace e2e {

XSettings::XSettings(double dpi)
{
    write(dpi);
    Display* display = open_test_display();
    if (display == nullptr) {
        ADD_FAILURE() << "the X display could not be opened";
        return;
    }
    Atom selection = XInternAtom(display, "_XSETTINGS_S0", False);
    m_service = std::make_unique<DesktopService>(
        std::vector<std::string> { "xsettingsd", "-c", (m_folder / "xsettingsd.conf").string() },
        "take over the desktop's settings",
        [&] { return XGetSelectionOwner(display, selection) != None; });
    XCloseDisplay(display);
}

XSettings::~XSettings() = default;

// The setting is the resolution in 1024ths of a dot per inch.
void XSettings::write(double dpi)
{
    std::ofstream(m_folder / "xsettingsd.conf") << "Xft/DPI " << std::lround(dpi * 1024) << "\n";
}

void XSettings::set_dpi(double dpi)
{
    write(dpi);
    if (m_service)
        m_service->signal(SIGHUP);
}

} // namespace e2e
