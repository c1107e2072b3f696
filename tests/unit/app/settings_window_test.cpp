/*
 * Checks that opening the settings window emits a settings-opened event with a null payload and
 * then shows, unminimises and focuses the window labelled main, once per call. It also checks that
 * nothing happens while a capture runs or when the app has no such window.
 */
#include "app/settings_window.h"

#include "framework/global_shortcut.h"
#include "tests/unit/app/program_app.h"

#include <gtest/gtest.h>


TEST(OpenSettingsWindow, AnnouncesTheOpeningThenShowsUnminimisesAndFocuses)
{
    test::ProgramApp app;
    quillmark::open_settings_window(app);
    // The second call repeats the whole sequence; it is not skipped because the window is already
    // open.
    quillmark::open_settings_window(app);
    auto events = app.events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].event, "settings-opened");
    EXPECT_TRUE(events[0].payload.is_null());
    std::vector<std::string> once { "show", "unminimize", "focus" };
    auto twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(app.fake_window("main").operations(), twice);
    EXPECT_TRUE(app.fake_window("editor").operations().empty());
}

TEST(OpenSettingsWindow, DoesNothingDuringACapture)
{
    test::ProgramApp app;
    (void)app.program_state().capturing.exchange(true);
    quillmark::open_settings_window(app);
    EXPECT_TRUE(app.events().empty());
    EXPECT_TRUE(app.fake_window("main").operations().empty());
}

TEST(OpenSettingsWindow, DoesNothingWithoutTheSettingsWindow)
{
    test::FakeApp app;
    // This app has a State and a shortcut plugin but no window named main, so the call must
    // neither fail nor announce anything.
    app.state().manage(std::make_shared<quillmark::State>(quillmark::Settings {}));
    app.add_plugin(std::make_unique<framework::GlobalShortcutPlugin>(
        [](framework::App&, framework::Shortcut const&, framework::ShortcutState) {}));
    quillmark::open_settings_window(app);
    EXPECT_TRUE(app.events().empty());
}
