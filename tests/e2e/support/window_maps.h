#pragma once

#include <vector>

namespace e2e {

// The windows that come onto the screen from construction on, as another program on the display
// sees them: each window mapped as a child of the root (a top-level window, a window manager's
// frame, a pop-up menu), through a connection of its own.
class WindowMaps {
  public:
    // Fails the test when the display cannot be opened.
    WindowMaps();
    ~WindowMaps();
    WindowMaps(WindowMaps const&) = delete;
    WindowMaps& operator=(WindowMaps const&) = delete;

    // The ids of the windows mapped since construction, in order, once the X server has handled
    // every request that reached it before this call.
    std::vector<unsigned long> mapped();

  private:
    struct Connection;
    Connection* m_connection;
    std::vector<unsigned long> m_mapped;
};

} // namespace e2e
