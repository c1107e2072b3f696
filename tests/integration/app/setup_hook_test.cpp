/*
 * Integration tests of the program's window, shortcut and tray handlers, run against a fake app.
 * Each test calls one handler directly and then checks state flags, the operations recorded on
 * fake windows, and the events emitted. A close request on the main window is prevented; the
 * window is hidden and listening ends, while the registered shortcuts stay held. A shortcut press
 * starts a capture but a release does not, and while key listening is on neither a press nor the
 * tray's capture entry starts one.
 */
#include "app/setup_hook.h"

#include "app/hotkey.h"
#include "app/services/services.h"
#include "tests/integration/app/program_with_shortcuts.h"
#include "tests/integration/platform/main_loop.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using app_test::ProgramWithShortcuts;

class WindowAndShortcutEvents : public ProgramWithShortcuts {
  protected:
    WindowAndShortcutEvents()
    {
        // Runs before each test body, so the Services object is already in the app state when any
        // handler is called.
        app().state().manage(std::make_shared<quillmark::services::Services>());
    }
};

bool emitted(test::FakeApp const& app, std::string_view event)
{
    // Scans every event the fake app recorded and returns true on the first one with that name;
    // returns false when none has been emitted yet.
    for (auto const& emitted : app.events())
        if (emitted.event == event)
            return true;
    return false;
}

// A bounded poll for what a worker of the run time changes: the main loop wakes every 20 ms.
bool poll_until(std::function<bool()> const& done)
{
    // The no-op timer only wakes the loop, so done is rechecked even when nothing else fires;
    // removing it afterwards keeps it from running in later tests.
    auto tick = g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    // Gives up after 30 seconds, and the test's ASSERT then fails instead of hanging.
    auto held = test::iterate_until(done, std::chrono::seconds(30));
    g_source_remove(tick);
    return held;
}

} // namespace

TEST_F(WindowAndShortcutEvents, ClosingTheSettingsWindowIsRefusedAndEndsListening)
{
    // Hotkeys and listening are set up first so the test can show that a close clears listening
    // but releases no shortcut.
    quillmark::register_startup_hotkeys(app());
    ASSERT_TRUE(quillmark::set_key_listening(app(), true).has_value());
    app().fake_window("main").show();

    framework::CloseRequest request;
    quillmark::on_window_event(app(), app().fake_window("main"),
                               { framework::WindowEvent::Kind::CloseRequested, &request });
    EXPECT_TRUE(request.is_prevented());
    EXPECT_FALSE(app().fake_window("main").is_visible());
    EXPECT_FALSE(state().listening.is_set());
    EXPECT_TRUE(m_other.is_held("PrintScreen"));
    EXPECT_TRUE(m_other.is_held("Control+Shift+KeyS"));
}

TEST_F(WindowAndShortcutEvents, APressStartsACaptureAndAReleaseDoesNothing)
{
    auto shortcut = framework::parse_shortcut("PrintScreen").value();
    // The release comes first and must leave every flag and window untouched; only the press that
    // follows starts the capture.
    quillmark::on_shortcut(app(), shortcut, framework::ShortcutState::Released);
    EXPECT_FALSE(state().capturing.is_set());
    EXPECT_TRUE(app().fake_window("editor").operations().empty());

    quillmark::on_shortcut(app(), shortcut, framework::ShortcutState::Pressed);
    EXPECT_TRUE(state().capturing.is_set());
    EXPECT_EQ(app().fake_window("main").operations(), (std::vector<std::string> { "hide" }));
    // The capture of this session's screen reaches the editor.
    ASSERT_TRUE(poll_until([&] { return emitted(app(), "capture-ready"); }));
    EXPECT_TRUE(state().current_capture.copy().has_value());
}

TEST_F(WindowAndShortcutEvents, NoPressStartsACaptureWhileTheSettingsPageListens)
{
    // With listening on, both the shortcut press and the tray's capture item are ignored.
    ASSERT_TRUE(quillmark::set_key_listening(app(), true).has_value());
    quillmark::on_shortcut(app(), framework::parse_shortcut("PrintScreen").value(),
                           framework::ShortcutState::Pressed);
    quillmark::on_tray_menu(app(), "capture");
    EXPECT_FALSE(state().capturing.is_set());
    EXPECT_TRUE(app().fake_window("main").operations().empty());
}
