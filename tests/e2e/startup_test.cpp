/*
 * Checks how the program starts. With --tray, both windows exist but stay unmapped, each with a
 * fixed size, depth and window class. Without a reachable X display, the program exits with 101
 * and prints one line. A plain start shows the settings window painted. The fixture adds nothing
 * to TrayProgramTest, whose start_ready and window queries the cases rely on.
 */
#include "tests/e2e/support/tray_program_test.h"
#include "tests/e2e/support/screen_pixels.h"
#include "tests/e2e/support/screenshots.h"

#include <filesystem>
#include <string>

namespace {

using namespace e2e;

class ProgramStart : public TrayProgramTest {};

// A display number that no X server of this machine has.
std::string free_display()
{
    // Counts up from 900 until neither the X socket nor the lock file for that number exists, so
    // no local server can answer there; the loop has no upper bound. For example, if
    // /tmp/.X11-unix/X900 exists, :901 is tried next.
    for (int number = 900;; ++number)
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)) &&
            !std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock"))
            return ":" + std::to_string(number);
}

} // namespace

TEST_F(ProgramStart, InTheTrayBothWindowsExistHiddenWithTheirTitlesAndSizes)
{
    auto ready = start_ready({ .arguments = { "--tray" } });
    ASSERT_TRUE(ready);
    auto& program = *ready->program;
    struct Case {
        std::string_view title;
        int width, height, depth;
    };
    // The settings window is transparent: it has a visual with alpha.
    constexpr Case cases[] = { { settings_window_title, 440, 465, 32 },
                               { editor_window_title, 800, 600, 24 } };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.title);
        auto window = windows().wait_for_window(c.title, WindowState::Exists);
        ASSERT_TRUE(window);
        EXPECT_EQ(windows().windows_titled(c.title).size(), 1u);
        // The wait above is for Exists, not Viewable, because in tray mode the windows must be
        // created but never mapped.
        EXPECT_FALSE(window->viewable);
        EXPECT_EQ(window->width, c.width);
        EXPECT_EQ(window->height, c.height);
        EXPECT_EQ(window->depth, c.depth);
        // Comparing the pid ties the window to this program rather than to another client of the
        // display.
        EXPECT_EQ(window->pid, program.pid());
        // The class the launchers' StartupWMClass names, so that they group with the windows.
        EXPECT_EQ(window->window_class, "tech.tessaranvik.quillmark");
    }
    EXPECT_TRUE(program.is_running()) << program.standard_error();
    // Every viewable window on the display is checked, so a window of this program shown under any
    // title fails the case.
    for (auto const& window : windows().viewable_windows())
        EXPECT_NE(window.pid, program.pid()) << "shown: " << window;
}

TEST_F(ProgramStart, WithoutADisplayEndsWithCode101AndSaysWhy)
{
    struct Case {
        char const* name;
        std::optional<std::string> display;
    };
    // Both cases must end with the same message: one leaves DISPLAY unset, the other names a
    // display number with no server behind it.
    Case const cases[] = { { "DISPLAY unset", std::nullopt },
                           { "no server on DISPLAY", free_display() } };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto& program = start({ .environment = { { "DISPLAY", c.display } } });
        EXPECT_EQ(program.wait_for_exit(), 101);
        EXPECT_EQ(program.standard_error(),
                  "Quillmark failed to start: GTK could not open the X display\n");
        EXPECT_EQ(program.standard_output(), "");
    }
}

TEST_F(ProgramStart, TheSettingsWindowShowsItsPage)
{
    ASSERT_TRUE(start_ready());
    auto window = windows().wait_for_window(settings_window_title, WindowState::Viewable);
    ASSERT_TRUE(window);
    // The test waits for the painted page, not just a viewable window, so the screenshot shows the
    // page rather than an empty frame.
    EXPECT_TRUE(wait_for_painted(*window));
    save_screenshot("settings");
}
