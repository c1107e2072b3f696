#pragma once

#include "tests/e2e/support/desktop_service.h"
#include "tests/support/temp_dir.h"

#include <memory>

namespace e2e {

// A real window manager (JWM) on the test's display, for the tests that need windows stacked,
// focused and placed as on a desktop. JWM keeps a window that covers the screen above the others
// and promotes no dialog of the same program along with it, so a dialog shows only when it
// asks to stay above itself. Most tests run without a window manager: it is started only where
// a test needs it, and stopped when the test ends.
class WindowManager {
  public:
    // Starts it and waits until it manages the screen; the test fails when it does not.
    WindowManager();
    ~WindowManager();
    WindowManager(WindowManager const&) = delete;
    WindowManager& operator=(WindowManager const&) = delete;

    // Whether it manages the screen.
    bool is_running() const { return m_service && m_service->is_running(); }

  private:
    test::TempDir m_folder;
    std::unique_ptr<DesktopService> m_service;
};

} // namespace e2e
