// Global hotkeys pressed on the keyboard while the program runs in the tray.
#include "tests/e2e/support/input.h"
#include "tests/e2e/support/key_grab_probe.h"
#include "tests/e2e/support/screen_pixels.h"
#include "tests/e2e/support/screenshots.h"
#include "tests/e2e/support/status_line.h"
#include "tests/e2e/support/tray_program_test.h"
#include "tests/support/poll_until.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

    // The settings window, on the screen with its page rendered.
    std::optional<WindowInfo> settings_page()
    {
        auto window = windows().wait_for_window(settings_window_title, WindowState::Viewable);
        if (!window || !wait_for_page(*window))
            return std::nullopt;
        return window;
    }

    // The page asks for the hotkey status while it loads, in a race with the start-up
    // registration: start after start, however the two fall, it shows the reason as an error.
    void expect_the_reason_on_every_start()
    {
        for (int start = 1; start <= 12; ++start) {
            SCOPED_TRACE("start " + std::to_string(start));
            auto ready = start_ready();
            ASSERT_TRUE(ready);
            auto window = settings_page();
            ASSERT_TRUE(window);
            EXPECT_TRUE(test::poll_until([&] { return shows_an_error(*window); }, 5s))
                << "the settings page shows no error";
            ASSERT_TRUE(quit(*ready));
        }
    }
};

// A hotkey handed over to the next start, as the setup program leaves it; taken back at the end,
// so that later starts in the same session have their own settings.
class HandedOverHotkey {
  public:
    explicit HandedOverHotkey(std::string const& hotkey)
        : m_file(std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) /
                 "quillmark/HKEY_CURRENT_USER.reg")
    {
        std::filesystem::create_directories(m_file.parent_path());
        std::ofstream(m_file)
            << "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Quillmark]\n"
            << "\"Hotkey\"=\"" << hotkey << "\"\n";
    }
    ~HandedOverHotkey() { std::filesystem::remove(m_file); }
    HandedOverHotkey(HandedOverHotkey const&) = delete;
    HandedOverHotkey& operator=(HandedOverHotkey const&) = delete;

  private:
    std::filesystem::path m_file;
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
    KeyHolder other("Print");
    ASSERT_TRUE(other.holds());
    ASSERT_TRUE(start_ready({ .arguments = { "--tray" } }));
    expect_capture_from("ctrl+shift+s");
}

TEST_F(ProgramHotkeys, EveryStartShowsThatTheHandedOverHotkeyNamesNoKey)
{
    HandedOverHotkey bogus("Bogus");
    expect_the_reason_on_every_start();
}

TEST_F(ProgramHotkeys, EveryStartShowsThatAnotherProgramHoldsTheHotkey)
{
    KeyHolder other("Print");
    ASSERT_TRUE(other.holds());
    expect_the_reason_on_every_start();
}

TEST_F(ProgramHotkeys, AHotkeyTakenDuringACaptureIsShownAndTakenBackOnceFree)
{
    auto ready = start_ready({ .arguments = { "--tray" } });
    ASSERT_TRUE(ready);
    press_key("Print");
    ASSERT_TRUE(windows().wait_for_window(editor_window_title, WindowState::Viewable));
    // The program lets go of its hotkeys while the editor is open; another program takes one.
    KeyHolder other("Print");
    ASSERT_TRUE(other.holds());
    press_key("Escape");
    ASSERT_TRUE(windows().wait_for_window(editor_window_title, WindowState::Unmapped));

    ASSERT_TRUE(m_host.click_menu_entry(ready->item, "Настройки"));
    auto window = settings_page();
    ASSERT_TRUE(window);
    EXPECT_TRUE(test::poll_until([&] { return shows_an_error(*window); }, 5s))
        << "the settings page does not say that PrintScreen is lost";
    save_screenshot("PrintScreen lost");

    other.release();
    EXPECT_TRUE(test::poll_until([] { return !is_key_free("Print"); }, 20s))
        << "the program did not take PrintScreen back";
    EXPECT_TRUE(test::poll_until([&] { return !shows_an_error(*window); }, 5s))
        << "the settings page still says that PrintScreen is lost";
    press_key("Print");
    EXPECT_TRUE(windows().wait_for_window(editor_window_title, WindowState::Viewable));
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
