#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace e2e {

// A program of the desktop that serves the test's display for the test's lifetime (a window
// manager, a compositing manager): started with its standard input and output empty, ready once
// a condition on the display holds, ended with the object (SIGTERM, SIGKILL when that has not
// ended it within 10 s, then reaped).
class DesktopService {
  public:
    // Starts argv (found in PATH) and waits until ready() holds on the display; the test fails,
    // naming what, when it cannot start or is not ready within the limit.
    DesktopService(std::vector<std::string> argv, std::string what,
                   std::function<bool()> const& ready,
                   std::chrono::seconds limit = std::chrono::seconds(30));
    ~DesktopService();
    DesktopService(DesktopService const&) = delete;
    DesktopService& operator=(DesktopService const&) = delete;

    bool is_running() const { return m_running; }
    // Sends it a signal (a service that reads its configuration again on SIGHUP).
    void signal(int number) const;

  private:
    pid_t m_pid = -1;
    bool m_running = false;
};

// Starts a desktop program that is ready once it owns the screen's selection of that name (a
// compositing manager's "_NET_WM_CM_S0", a settings manager's "_XSETTINGS_S0"). None when the
// display cannot be opened; the test has failed then.
std::unique_ptr<DesktopService> start_selection_owner(std::vector<std::string> argv,
                                                      std::string what, char const* selection);

} // namespace e2e
