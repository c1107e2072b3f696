// The tray icon and its menu as a desktop uses them.
#include "tests/e2e/support/input.h"
#include "tests/e2e/support/tray_program_test.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace e2e;

// Each test gets a fresh fixture, so its own notification host and its own started program.
class ProgramTray : public TrayProgramTest {};

} // namespace

TEST_F(ProgramTray, MenuHasItsThreePlainItemsInOrder)
{
    // With "--tray" the program starts without the settings window on the screen, as the next test
    // checks before its first click.
    auto ready = start_ready({ .arguments = { "--tray" } });
    ASSERT_TRUE(ready);
    auto const& item = ready->item;
    auto menu = m_host.menu(item);
    ASSERT_TRUE(menu);
    std::vector<std::string> labels;
    for (auto const& entry : *menu) {
        SCOPED_TRACE(entry.label);
        labels.push_back(entry.label);
        // An empty type marks a plain entry, not a separator or any other kind.
        EXPECT_EQ(entry.type, "");
        EXPECT_TRUE(entry.enabled);
        EXPECT_TRUE(entry.visible);
    }
    // Order matters: the labels are compared as a sequence, and any added or missing entry fails
    // here.
    EXPECT_EQ(labels, (std::vector<std::string> { "Сделать скриншот", "Настройки", "Выход" }));
}

TEST_F(ProgramTray, LeftClickOpensTheSettingsWindowEveryTime)
{
    auto ready = start_ready({ .arguments = { "--tray" } });
    ASSERT_TRUE(ready);
    auto const& item = ready->item;
    EXPECT_FALSE(is_viewable(settings_window_title));
    // activate is the host's left click on the tray item.
    ASSERT_TRUE(m_host.activate(item));
    ASSERT_TRUE(windows().wait_for_window(settings_window_title, WindowState::Viewable));

    request_close(settings_window_title);
    // Unmapped needs the window to still exist, so closing only hides the settings window rather
    // than destroying it.
    ASSERT_TRUE(windows().wait_for_window(settings_window_title, WindowState::Unmapped));
    // The second click must show that same hidden window again, which is what "every time" means.
    ASSERT_TRUE(m_host.activate(item));
    EXPECT_TRUE(windows().wait_for_window(settings_window_title, WindowState::Viewable));
}

TEST_F(ProgramTray, SettingsItemOpensTheSettingsWindow)
{
    auto ready = start_ready({ .arguments = { "--tray" } });
    ASSERT_TRUE(ready);
    auto const& item = ready->item;
    ASSERT_TRUE(m_host.click_menu_entry(item, "Настройки"));
    EXPECT_TRUE(windows().wait_for_window(settings_window_title, WindowState::Viewable));
}

TEST_F(ProgramTray, CaptureItemShowsTheEditorInPlaceOfTheSettingsWindow)
{
    // Without "--tray" the settings window opens at start, so the capture has a window to replace.
    auto ready = start_ready();
    ASSERT_TRUE(ready);
    auto const& item = ready->item;
    ASSERT_TRUE(windows().wait_for_window(settings_window_title, WindowState::Viewable));
    ASSERT_TRUE(m_host.click_menu_entry(item, "Сделать скриншот"));
    auto editor = windows().wait_for_window(editor_window_title, WindowState::Viewable);
    ASSERT_TRUE(editor);
    // The editor covers the whole root window, matching its size in both directions.
    EXPECT_EQ(editor->width, windows().screen_width());
    EXPECT_EQ(editor->height, windows().screen_height());
    EXPECT_FALSE(is_viewable(settings_window_title));
    // Ending the capture does not bring the settings window back.
    press_key("Escape");
    // The editor also stays in existence, only unmapped, once Escape ends the capture.
    ASSERT_TRUE(windows().wait_for_window(editor_window_title, WindowState::Unmapped));
    EXPECT_FALSE(is_viewable(settings_window_title));
}

TEST_F(ProgramTray, QuitEndsTheProgramWithCodeZero)
{
    struct Case {
        char const* name;
        bool during_capture;
    };
    // Both cases run inside one test, each starting its own program and ending it through quit
    // before the next.
    for (auto c : { Case { "idle", false }, Case { "during a capture", true } }) {
        SCOPED_TRACE(c.name);
        auto ready = start_ready({ .arguments = { "--tray" } });
        ASSERT_TRUE(ready);
        auto const& item = ready->item;
        if (c.during_capture) {
            ASSERT_TRUE(m_host.click_menu_entry(item, "Сделать скриншот"));
            ASSERT_TRUE(windows().wait_for_window(editor_window_title, WindowState::Viewable));
        }
        ASSERT_TRUE(quit(*ready));
        // The exit must leave standard error empty.
        EXPECT_EQ(ready->program->standard_error(), "");
    }
}

TEST_F(ProgramTray, DuringACaptureNeitherClickNorSettingsItemOpensTheSettingsWindow)
{
    struct Case {
        char const* name;
        // open reports whether the host's call to the program succeeded, not whether a window
        // appeared.
        std::function<bool(test::FakeStatusNotifierHost&, test::RegisteredItem const&)> open;
    };
    Case const cases[] = {
        { "left click", [](auto& host, auto const& item) { return host.activate(item); } },
        { "Настройки",
          [](auto& host, auto const& item) { return host.click_menu_entry(item, "Настройки"); } },
    };
    auto ready = start_ready({ .arguments = { "--tray" } });
    ASSERT_TRUE(ready);
    ASSERT_TRUE(m_host.click_menu_entry(ready->item, "Сделать скриншот"));
    ASSERT_TRUE(windows().wait_for_window(editor_window_title, WindowState::Viewable));
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.open(m_host, ready->item));
        // Served on the program's UI thread after the request was handled there.
        ASSERT_TRUE(m_host.menu(ready->item));
        // No wait is needed here: after the menu round trip the request has already been handled,
        // so a window it opened would be viewable by now.
        EXPECT_FALSE(is_viewable(settings_window_title));
        EXPECT_TRUE(is_viewable(editor_window_title));
    }
    // Once the capture has ended the same click opens it.
    press_key("Escape");
    ASSERT_TRUE(windows().wait_for_window(editor_window_title, WindowState::Unmapped));
    // The same item that was ignored during the capture now opens the settings window.
    ASSERT_TRUE(m_host.activate(ready->item));
    EXPECT_TRUE(windows().wait_for_window(settings_window_title, WindowState::Viewable));
}
