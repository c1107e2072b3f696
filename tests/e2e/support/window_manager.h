#pragma once

#include "tests/e2e/support/desktop_service.h"
#include "tests/support/temp_dir.h"

#include <memory>
#include <string_view>

namespace e2e {

// The window managers the tests run a desktop with, each a Debian package that follows the
// desktop conventions in its own way: JWM takes a borderless window the size of the screen for a
// fullscreen one on one monitor; Metacity, Xfwm4 and Openbox place windows each by its own rules.
enum class WindowManagerKind { Jwm, Metacity, Xfwm4, Openbox };

// Its program's name ("jwm"), for the names of test cases.
std::string_view name_of(WindowManagerKind kind);

// A real window manager on the test's display, for the tests that need windows stacked, focused
// and placed as on a desktop. JWM, the one most tests take, keeps a window that covers the screen
// above the others and promotes no dialog of the same program along with it, so a dialog shows
// only when it asks to stay above itself. Each runs without compositing and with one desktop.
// Most tests run without a window manager: it is started only where a test needs it, and
// stopped when the test ends.
class WindowManager {
  public:
    // Starts it and waits until it manages the screen; the test fails when it does not.
    explicit WindowManager(WindowManagerKind kind = WindowManagerKind::Jwm);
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
