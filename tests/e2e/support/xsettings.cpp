#include "tests/e2e/support/xsettings.h"

#include <signal.h>

#include <cmath>
#include <filesystem>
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

// The setting is the resolution in 1024ths of a dot per inch. The file is replaced whole: the
// manager may read it for an earlier change while the next is being written.
void XSettings::write(double dpi)
{
    auto file = m_folder / "xsettingsd.conf";
    auto next = m_folder / "xsettingsd.conf.next";
    std::ofstream(next) << "Xft/DPI " << std::lround(dpi * 1024) << "\n";
    std::filesystem::rename(next, file);
}

void XSettings::set_dpi(double dpi)
{
    write(dpi);
    if (m_service)
        m_service->signal(SIGHUP);
}

} // namespace e2e
