#include "tests/e2e/support/xsettings.h"

#include <signal.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace e2e {

XSettings::XSettings(double dpi)
{
    write(dpi);
    m_service =
        start_selection_owner({ "xsettingsd", "-c", (m_folder / "xsettingsd.conf").string() },
                              "take over the desktop's settings", "_XSETTINGS_S0");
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
