/*
 * Drives the tray menu, tray icon, second-instance and window-event handlers against a program app
 * with fake windows. Each case checks what the handler emits, which windows it operates on and
 * which exit codes it asks for. A running capture blocks every way of opening settings, but it
 * does not block quit.
 */
#include "app/setup_hook.h"

#include "tests/unit/app/program_app.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> const opened { "show", "unminimize", "focus" };

// True only when exactly one event was emitted and it is the settings opening.
bool announced_opening(test::ProgramApp const& app)
{
    auto events = app.events();
    return events.size() == 1 && events[0].event == "settings-opened";
}

} // namespace

TEST(TrayMenu, QuitAsksForExitCodeZeroAlsoDuringACapture)
{
    // Quit asks for exit code 0 whether or not a capture is running, and it touches no window.
    for (bool capturing : { false, true }) {
        SCOPED_TRACE(capturing ? "during a capture" : "idle");
        test::ProgramApp app;
        (void)app.program_state().capturing.exchange(capturing);
        quillmark::on_tray_menu(app, "quit");
        EXPECT_EQ(app.exit_codes(), (std::vector<int> { 0 }));
        EXPECT_TRUE(app.fake_window("main").operations().empty());
    }
}

TEST(TrayMenu, SettingsOpensTheSettingsWindow)
{
    test::ProgramApp app;
    quillmark::on_tray_menu(app, "settings");
    EXPECT_TRUE(announced_opening(app));
    EXPECT_EQ(app.fake_window("main").operations(), opened);
    EXPECT_TRUE(app.exit_codes().empty());
}

TEST(TrayMenu, OtherIdsDoNothing)
{
    test::ProgramApp app;
    // Menu ids must match exactly: a change of case, a trailing space or another language makes an
    // id unknown. An unknown id changes no flag, window or exit code.
    for (std::string id : { "", "Quit", "quit ", "Settings", "Выход", "capture-now" }) {
        SCOPED_TRACE(id);
        quillmark::on_tray_menu(app, id);
    }
    EXPECT_TRUE(app.exit_codes().empty());
    EXPECT_TRUE(app.events().empty());
    EXPECT_TRUE(app.fake_window("main").operations().empty());
    EXPECT_TRUE(app.fake_window("editor").operations().empty());
    EXPECT_FALSE(app.program_state().capturing.is_set());
}

TEST(TrayIcon, PrimaryClickOpensTheSettingsWindowUnlessACaptureRuns)
{
    test::ProgramApp app;
    quillmark::on_tray_icon(app);
    EXPECT_TRUE(announced_opening(app));
    EXPECT_EQ(app.fake_window("main").operations(), opened);

    test::ProgramApp capturing;
    (void)capturing.program_state().capturing.exchange(true);
    quillmark::on_tray_icon(capturing);
    // The settings menu entry is blocked by the same capture flag as the icon.
    quillmark::on_tray_menu(capturing, "settings");
    EXPECT_TRUE(capturing.events().empty());
    EXPECT_TRUE(capturing.fake_window("main").operations().empty());
}

TEST(SecondInstance, OpensTheSettingsWindowWhateverItsArguments)
{
    for (std::vector<std::string> arguments :
         { std::vector<std::string> {}, std::vector<std::string> { "--tray" } }) {
        SCOPED_TRACE(arguments.size());
        // The reply is the same whether the new instance passes no arguments or the tray flag.
        test::ProgramApp app({}, { "--tray" });
        quillmark::on_second_instance(app, arguments, "/somewhere");
        EXPECT_TRUE(announced_opening(app));
        EXPECT_EQ(app.fake_window("main").operations(), opened);
    }
}

TEST(WindowEvents, ClosingTheEditorIsRefusedAndDropsTheCapture)
{
    test::ProgramApp app;
    auto& state = app.program_state();
    (void)state.capturing.exchange(true);
    // A capture is in progress and a record is stored, so the close handler has both to undo.
    state.current_capture.replace(quillmark::CaptureRecord { "iVBOR", -10, 0, 20, 10 });

    framework::CloseRequest request;
    quillmark::on_window_event(app, app.fake_window("editor"),
                               { framework::WindowEvent::Kind::CloseRequested, &request });
    // Closing the editor is refused and turned into hiding it, clearing its backdrop, dropping the
    // stored capture and clearing the capturing flag, so a new capture can start.
    EXPECT_TRUE(request.is_prevented());
    EXPECT_EQ(app.fake_window("editor").operations(),
              (std::vector<std::string> { "hide", "clear backdrop" }));
    EXPECT_FALSE(state.current_capture.copy().has_value());
    EXPECT_FALSE(state.capturing.is_set());
    EXPECT_TRUE(app.fake_window("main").operations().empty());
}

TEST(WindowEvents, OtherEventsAreIgnored)
{
    test::ProgramApp app;
    using Kind = framework::WindowEvent::Kind;
    for (auto kind : { Kind::Focused, Kind::Unfocused, Kind::Moved, Kind::Resized }) {
        SCOPED_TRACE(static_cast<int>(kind));
        for (auto label : { "main", "editor" })
            quillmark::on_window_event(app, app.fake_window(label), { kind, nullptr });
    }
    EXPECT_TRUE(app.fake_window("main").operations().empty());
    EXPECT_TRUE(app.fake_window("editor").operations().empty());
}
