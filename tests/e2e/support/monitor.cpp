#include "tests/e2e/support/monitor.h"

#include "tests/e2e/support/tool.h"

namespace e2e {

ScopedMonitor::ScopedMonitor(std::string name, std::string const& geometry,
                             std::string const& output)
    : m_name(std::move(name)),
      m_set(run_tool_checked({ "xrandr", "--setmonitor", m_name, geometry, output }))
{
}

ScopedMonitor::~ScopedMonitor()
{
    if (m_set)
        run_tool_checked({ "xrandr", "--delmonitor", m_name });
}

} // namespace e2e
