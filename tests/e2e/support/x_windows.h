#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;

// A window as the X server has it at the moment of the look.
struct WindowInfo {
    unsigned long id = 0;
    std::string title;     // _NET_WM_NAME, or WM_NAME when it has none
    bool viewable = false; // mapped, and every ancestor mapped: on the screen
    int x = 0;             // top-left corner of the inside, root coordinates
    int y = 0;
    int width = 0;
    int height = 0;
    int depth = 0;
    std::optional<pid_t> pid; // _NET_WM_PID
    std::string window_class; // the class part of WM_CLASS
};

std::ostream& operator<<(std::ostream& out, WindowInfo const& window);

enum class WindowState {
    Exists,   // at least one window has the title
    Viewable, // at least one of them is on the screen
    Unmapped, // there is at least one, and none of them is on the screen
};

// A connection of the test's own to the session's X server (DISPLAY), to look at windows.
class XWindows {
  public:
    // Fails the test when the display cannot be opened.
    XWindows();
    ~XWindows();
    XWindows(XWindows const&) = delete;
    XWindows& operator=(XWindows const&) = delete;

    // Every window below the root, depth first, parents before their children and siblings
    // from the bottom of the stack to the top.
    std::vector<WindowInfo> windows() const;
    // Those with exactly this title.
    std::vector<WindowInfo> windows_titled(std::string_view title) const;
    // Those on the screen.
    std::vector<WindowInfo> viewable_windows() const;

    // Waits (a bounded poll) until the windows with this title are in the state, and gives the
    // first that is (for Unmapped, the first of them). On time-out the test fails with every
    // window seen at the end, and the result is none.
    std::optional<WindowInfo> wait_for_window(std::string_view title, WindowState state,
                                              std::chrono::milliseconds limit = 30s) const;

    // Waits (a bounded poll) until a window on the screen matches, and gives it; described names
    // it in the failure.
    std::optional<WindowInfo> wait_for_viewable(std::function<bool(WindowInfo const&)> const& match,
                                                std::string_view described,
                                                std::chrono::milliseconds limit = 30s) const;

    // The size of the root window.
    int screen_width() const;
    int screen_height() const;

  private:
    struct Connection;
    Connection* m_connection;
};

} // namespace e2e
