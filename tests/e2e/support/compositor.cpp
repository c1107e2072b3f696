#include "tests/e2e/support/compositor.h"

#include <fstream>
#include <string>
#include <vector>

namespace e2e {

Compositor::Compositor()
{
    // An empty configuration: the defaults, and nothing of the system's.
    auto config = (m_folder / "picom.conf").string();
    std::ofstream empty(config);
    m_service = start_selection_owner({ "picom", "--config", config, "--backend", "xrender" },
                                      "take over compositing", "_NET_WM_CM_S0");
}

Compositor::~Compositor() = default;

} // namespace e2e
