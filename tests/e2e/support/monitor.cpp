/*
 * Adds an xrandr monitor on construction, and on destruction removes it by name, but only when the
 * add succeeded.
 */
#include "tests/e2e/support/monitor.h"

#include "tests/e2e/support/tool.h"

namespace e2e {

ScopedMonitor::ScopedMonitor(std::string name, std::string const& geometry,
                             std::string const& output)
    : m_name(name.starts_with('*') ? name.substr(1) : name),
      m_set(run_tool_checked({ "xrandr", "--setmonitor", name, geometry, output }))
{
}

ScopedMonitor::~ScopedMonitor()
{
    if (m_set)
        run_tool_checked({ "xrandr", "--delmonitor", m_name });
}

} // namespace e2e
