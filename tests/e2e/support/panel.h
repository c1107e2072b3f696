#pragma once

namespace e2e {

// A panel along the foot of the screen for the test's lifetime, as a desktop's taskbar: a dock
// window of the test's own whose strut (_NET_WM_STRUT_PARTIAL) reserves its height, so that the
// window manager leaves it out of the work area it announces (_NET_WORKAREA). It needs a window
// manager on the display.
class Panel {
  public:
    // Shows it and waits until the announced work area leaves it out; the test fails when it
    // does not.
    explicit Panel(int height);
    ~Panel();
    Panel(Panel const&) = delete;
    Panel& operator=(Panel const&) = delete;

    // Whether the work area leaves it out.
    bool is_ready() const { return m_ready; }

  private:
    struct Connection;
    Connection* m_connection;
    bool m_ready = false;
};

} // namespace e2e
