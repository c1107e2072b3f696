#pragma once

#include <string>

namespace e2e {

// A monitor of the session's X server (xrandr --setmonitor) while the object lives, so that a
// case leaves the screen's monitors as it found them for the cases after it.
class ScopedMonitor {
  public:
    // geometry in xrandr's form ("800/200x600/150+100+50"); output the one it replaces, or "none".
    // A name that begins with "*" makes it the primary monitor, named without the "*".
    ScopedMonitor(std::string name, std::string const& geometry, std::string const& output);
    ~ScopedMonitor();

    ScopedMonitor(ScopedMonitor const&) = delete;
    ScopedMonitor& operator=(ScopedMonitor const&) = delete;

    // Whether xrandr set it; the test has failed with the command when not.
    bool is_set() const { return m_set; }

  private:
    std::string m_name;
    bool m_set;
};

} // namespace e2e
