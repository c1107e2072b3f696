// Global hotkeys pressed on the keyboard while the program runs in the tray.
#include "tests/e2e/support/input.h"
#include "tests/e2e/support/tray_program_test.h"

#include <X11/Xlib.h>

#include <string>

namespace {

using namespace e2e;

class ProgramHotkeys : public TrayProgramTest {
  protected:
    // Each press starts a capture: the editor comes up; a close request ends the capture again.
    void expect_capture_from(std::string const& keys)
    {
        SCOPED_TRACE(keys);
        press_key(keys);
        ASSERT_TRUE(windows().wait_for_window(editor_window_title, WindowState::Viewable));
        request_close(editor_window_title);
        ASSERT_TRUE(windows().wait_for_window(editor_window_title, WindowState::Unmapped));
    }
};

} // namespace

TEST_F(ProgramHotkeys, TheConfiguredHotkeyAndTheFixedCombinationStartCaptures)
{
    ASSERT_TRUE(start_ready({ .arguments = { "--tray" } }));
    expect_capture_from("Print");
    expect_capture_from("ctrl+shift+s");
    // The capture ended by the close request leaves the next one free to start.
    expect_capture_from("Print");
}

TEST_F(ProgramHotkeys, AHotkeyHeldByAnotherProgramLeavesTheFixedCombination)
{
    Display* other = XOpenDisplay(nullptr);
    ASSERT_TRUE(other);
    auto print = XKeysymToKeycode(other, XStringToKeysym("Print"));
    XGrabKey(other, print, 0, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync);
    XSync(other, False);

    ASSERT_TRUE(start_ready({ .arguments = { "--tray" } }));
    expect_capture_from("ctrl+shift+s");
    XCloseDisplay(other);
}

TEST_F(ProgramHotkeys, ClosingTheSettingsWindowHidesItAndKeepsTheProgram)
{
    auto ready = start_ready();
    ASSERT_TRUE(ready);
    ASSERT_TRUE(windows().wait_for_window(settings_window_title, WindowState::Viewable));
    request_close(settings_window_title);
    ASSERT_TRUE(windows().wait_for_window(settings_window_title, WindowState::Unmapped));
    EXPECT_TRUE(ready->program->is_running());
    // Hiding it registered the hotkeys again.
    expect_capture_from("Print");
}
