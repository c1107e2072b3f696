/*
 * Tests the capture flow through the program's own functions and commands on a ProgramApp with
 * fake windows. start_capture and begin_capture set the capturing flag and start a capture.
 * finish_capture stores the image or reports the failure, and editor_ready and close_editor show
 * or put away the editor. Each test checks the recorded window operations, emitted events and
 * State fields. Captures that really run fail here, so successful ones are passed to
 * finish_capture directly.
 */
#include "app/capture_flow.h"

#include "app/commands/dispatcher.h"
#include "app/services/services.h"
#include "tests/support/scoped_env.h"
#include "tests/unit/app/program_app.h"

#include "framework/global_shortcut.h"

#include <gtest/gtest.h>

namespace {

using quillmark::CaptureRecord;
using quillmark::ScreenImage;
using Operations = std::vector<std::string>;

// The program's application with both windows, the State and the Services records. The screen
// reader finds no display here, so every capture that really runs fails with its text.
class CaptureFlow : public testing::Test {
  protected:
    CaptureFlow()
    {
        // m_env is declared before app, so the app is destroyed before DISPLAY comes back.
        m_env.set("DISPLAY", std::nullopt);
        // The start guards read update_installing from the Services record, so it is managed
        // before any test starts a capture.
        app.state().manage(std::make_shared<quillmark::services::Services>());
    }

    quillmark::State& state() { return app.program_state(); }
    quillmark::services::Services& services() { return app.state<quillmark::services::Services>(); }
    Operations main_operations() const { return app.fake_window("main").operations(); }
    Operations editor_operations() const { return app.fake_window("editor").operations(); }

    std::vector<std::string> event_names() const
    {
        std::vector<std::string> names;
        for (auto const& event : app.events())
            names.push_back(event.event);
        return names;
    }

    // A bounded wait for the capture task, which ends by emitting its last event.
    bool wait_for_events(std::size_t count) { return app.wait_for_events(count).size() >= count; }

    // Calls a command through the dispatcher and gives its answer.
    framework::Json call(std::string command)
    {
        // The call fills the shared outcome, which is read only under its mutex.
        auto outcome = std::make_shared<test::CallOutcome>();
        auto invocation =
            test::make_call(app, command, framework::Json::object(), outcome, "editor");
        EXPECT_TRUE(quillmark::invoke_handler(invocation)) << command;
        std::scoped_lock lock(outcome->mutex);
        EXPECT_TRUE(outcome->answered) << command;
        EXPECT_TRUE(outcome->ok) << command;
        return outcome->value;
    }

    // The editor state: a capture stored, the window placed, the flag set.
    void enter_editor(ScreenImage image)
    {
        // exchange returns the old value: false shows no capture was running, and the flag is left
        // set as a started capture would have it.
        ASSERT_FALSE(state().capturing.exchange(true));
        quillmark::finish_capture(app, std::move(image));
    }

    static ScreenImage sample_image()
    {
        // Four PNG signature bytes at origin (−1920, −120), 3840 × 1200; the negative origin
        // checks that placement keeps the sign.
        return { { 0x89, 'P', 'N', 'G' }, -1920, -120, 3840, 1200 };
    }

    test::ScopedEnv m_env;
    test::ProgramApp app;
};

TEST_F(CaptureFlow, RefusesAStartSilentlyWhileAnUpdateInstallsAHotkeyIsCapturedOrACaptureRuns)
{
    struct Case {
        char const* name;
        bool installing, listening, capturing;
    };
    // Each later guard is set as well, so that the first one is seen to refuse on its own.
    constexpr Case cases[] = {
        { "an update installs", true, true, false },
        { "the settings page captures a hotkey", false, true, false },
        { "a capture runs", false, false, true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        test::ProgramApp app;
        app.state().manage(std::make_shared<quillmark::services::Services>());
        auto& state = app.program_state();
        (void)app.state<quillmark::services::Services>().update_installing.exchange(c.installing);
        (void)state.listening.exchange(c.listening);
        (void)state.capturing.exchange(c.capturing);

        quillmark::start_capture(app);

        // The flag is unchanged, still set for the running capture and still clear for the others,
        // so a refused start neither takes nor releases it.
        EXPECT_EQ(state.capturing.is_set(), c.capturing);
        EXPECT_TRUE(app.fake_window("main").operations().empty());
        EXPECT_TRUE(app.fake_window("editor").operations().empty());
        EXPECT_TRUE(app.events().empty());
    }
}

TEST_F(CaptureFlow, AStartHidesBothWindowsAndAFailedCaptureOpensTheSettingsThenReportsTheError)
{
    quillmark::start_capture(app);
    EXPECT_TRUE(state().capturing.is_set());
    // The failing capture runs as a task; its two events show that it has ended.
    ASSERT_TRUE(wait_for_events(2));

    auto events = app.events();
    ASSERT_EQ(event_names(), (std::vector<std::string> { "settings-opened", "app-error" }));
    EXPECT_TRUE(events[0].payload.is_null());
    EXPECT_EQ(events[1].payload, "Не удалось захватить экран: Нет доступа к экрану");
    // The main window is hidden for the capture and brought back to show the settings; the editor
    // is only hidden.
    EXPECT_EQ(main_operations(), (Operations { "hide", "show", "unminimize", "focus" }));
    EXPECT_EQ(editor_operations(), (Operations { "hide" }));
    EXPECT_FALSE(state().capturing.is_set());
    EXPECT_EQ(state().current_capture.copy(), std::nullopt);
}

TEST_F(CaptureFlow, TwoQuickStartsMakeOneCapture)
{
    quillmark::start_capture(app);
    // The second start, through begin_capture, finds the flag still set by the first: it answers
    // null and adds no events or window operations.
    EXPECT_EQ(call("begin_capture"), nullptr);
    ASSERT_TRUE(wait_for_events(2));
    EXPECT_EQ(event_names(), (std::vector<std::string> { "settings-opened", "app-error" }));
    EXPECT_EQ(main_operations(), (Operations { "hide", "show", "unminimize", "focus" }));
}

TEST_F(CaptureFlow, ANewCaptureCanStartRightAfterAFailedOne)
{
    quillmark::start_capture(app);
    ASSERT_TRUE(wait_for_events(2));
    // The failure cleared the flag, so this start is not refused.
    quillmark::start_capture(app);
    ASSERT_TRUE(wait_for_events(4));
    EXPECT_EQ(event_names(), (std::vector<std::string> { "settings-opened", "app-error",
                                                         "settings-opened", "app-error" }));
}

TEST_F(CaptureFlow, BeginCaptureAnswersNullAlsoWhenTheStartIsRefused)
{
    (void)services().update_installing.exchange(true);
    // The answer is null as for an accepted start, so it does not reveal the refusal.
    EXPECT_EQ(call("begin_capture"), nullptr);
    EXPECT_FALSE(state().capturing.is_set());
    EXPECT_TRUE(main_operations().empty());
}

TEST_F(CaptureFlow, AFailedJobIsReportedWithTheRunTimeText)
{
    ASSERT_FALSE(state().capturing.exchange(true));
    // finish_capture runs synchronously here, so the events are read without waiting; the run-time
    // text follows the error prefix unchanged.
    quillmark::finish_capture(app, fail("task 7 panicked with message out of memory"));
    auto events = app.events();
    ASSERT_EQ(event_names(), (std::vector<std::string> { "settings-opened", "app-error" }));
    EXPECT_EQ(events[1].payload,
              "Не удалось захватить экран: task 7 panicked with message out of memory");
    EXPECT_FALSE(state().capturing.is_set());
}

TEST_F(CaptureFlow, ASuccessfulCaptureIsStoredThenTheEditorPlacedThenAnnounced)
{
    enter_editor(sample_image());
    // The image bytes are stored as base64: 0x89 'P' 'N' 'G' becomes iVBORw==.
    EXPECT_EQ(state().current_capture.copy(),
              (CaptureRecord { "iVBORw==", -1920, -120, 3840, 1200 }));
    // Placed but not shown: the page asks for that once it has painted.
    EXPECT_EQ(editor_operations(), (Operations { "position -1920 -120", "size 3840 1200" }));
    EXPECT_TRUE(main_operations().empty());
    auto events = app.events();
    ASSERT_EQ(event_names(), (std::vector<std::string> { "capture-ready" }));
    EXPECT_TRUE(events[0].payload.is_null());
    // The flag stays set while the editor is open; close_editor clears it.
    EXPECT_TRUE(state().capturing.is_set());
}

TEST_F(CaptureFlow, GetCaptureAnswersTheSameRecordEveryTimeWhileTheEditorIsOpen)
{
    enter_editor(sample_image());
    framework::Json expected = {
        { "png", "iVBORw==" }, { "x", -1920 }, { "y", -120 }, { "width", 3840 }, { "height", 1200 }
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        auto answer = call("get_capture");
        EXPECT_EQ(answer, expected);
        // x and width must stay JSON integers, not floating-point numbers.
        EXPECT_TRUE(answer["x"].is_number_integer());
        EXPECT_TRUE(answer["width"].is_number_integer());
    }
    EXPECT_TRUE(state().current_capture.copy().has_value());
}

TEST_F(CaptureFlow, CommandsFollowTheStateOfTheFlow)
{
    enum class Flow { Idle, Capturing, Editor };
    struct Case {
        char const* name;
        Flow flow;
        bool has_capture;
        Operations after_ready;
    };
    // editor_ready shows and focuses the editor while a capture runs, placing it first when one is
    // stored; when idle it does nothing. Afterwards close_editor ends all three states alike.
    Case const cases[] = {
        { "idle", Flow::Idle, false, {} },
        { "capturing", Flow::Capturing, false, { "show", "focus" } },
        { "editor", Flow::Editor, true, { "position 0 0", "size 64 32", "show", "focus" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        test::ProgramApp app;
        app.state().manage(std::make_shared<quillmark::services::Services>());
        auto& state = app.program_state();
        if (c.flow != Flow::Idle)
            (void)state.capturing.exchange(true);
        if (c.flow == Flow::Editor)
            quillmark::finish_capture(app, ScreenImage { { 1, 2, 3 }, 0, 0, 64, 32 });

        auto answer = [&](std::string command) {
            auto outcome = std::make_shared<test::CallOutcome>();
            auto invocation = test::make_call(app, command, framework::Json::object(), outcome);
            EXPECT_TRUE(quillmark::invoke_handler(invocation));
            EXPECT_TRUE(outcome->ok);
            return outcome->value;
        };
        EXPECT_EQ(answer("get_capture").is_object(), c.has_capture);
        EXPECT_EQ(answer("editor_ready"), nullptr);
        EXPECT_EQ(app.fake_window("editor").operations(), c.after_ready);

        EXPECT_EQ(answer("close_editor"), nullptr);
        EXPECT_FALSE(state.capturing.is_set());
        EXPECT_EQ(state.current_capture.copy(), std::nullopt);
        EXPECT_EQ(answer("get_capture"), nullptr);
        // Closing the editor leaves the main window untouched in each case.
        EXPECT_TRUE(app.fake_window("main").operations().empty());
    }
}

TEST_F(CaptureFlow, CloseEditorTwiceChangesNothingTheSecondTime)
{
    enter_editor(sample_image());
    EXPECT_EQ(call("close_editor"), nullptr);
    auto after_first = editor_operations();
    EXPECT_EQ(after_first.back(), "clear backdrop");
    EXPECT_EQ(call("close_editor"), nullptr);
    // Hiding a hidden window again and clearing its cleared backdrop are harmless; nothing else
    // happens.
    auto after_second = editor_operations();
    // The second close adds exactly a hide and a clear backdrop, and no new event.
    ASSERT_EQ(after_second.size(), after_first.size() + 2);
    EXPECT_EQ(std::vector(after_second.end() - 2, after_second.end()),
              (Operations { "hide", "clear backdrop" }));
    EXPECT_FALSE(state().capturing.is_set());
    EXPECT_EQ(state().current_capture.copy(), std::nullopt);
    EXPECT_EQ(event_names(), (std::vector<std::string> { "capture-ready" }));
}

TEST_F(CaptureFlow, EditorReadyAfterCloseLeavesTheWindowHidden)
{
    enter_editor(sample_image());
    EXPECT_EQ(call("close_editor"), nullptr);
    auto before = editor_operations();
    EXPECT_EQ(call("editor_ready"), nullptr);
    // After a close, editor_ready neither places nor shows the editor.
    EXPECT_EQ(editor_operations(), before);
}

TEST_F(CaptureFlow, ACaptureFinishingAfterACloseIsStoredButNeverShown)
{
    ASSERT_FALSE(state().capturing.exchange(true));
    // A capture finishing after the close is still stored, placed and announced, but the later
    // editor_ready adds no show.
    quillmark::close_editor_window(app);
    quillmark::finish_capture(app, sample_image());
    EXPECT_EQ(event_names(), (std::vector<std::string> { "capture-ready" }));
    EXPECT_TRUE(state().current_capture.copy().has_value());
    EXPECT_EQ(call("editor_ready"), nullptr);
    EXPECT_EQ(editor_operations(), (Operations { "hide", "clear backdrop", "position -1920 -120",
                                                 "size 3840 1200" }));
}

TEST_F(CaptureFlow, WithoutAnEditorWindowTheCaptureEndsAndLaterOnesCanStart)
{
    // A bare FakeApp has no editor window, only the State, the Services and the shortcut plugin;
    // finish_capture then releases the flag and drops the image without an event.
    test::FakeApp bare;
    bare.state().manage(std::make_shared<quillmark::State>(quillmark::Settings {}));
    bare.state().manage(std::make_shared<quillmark::services::Services>());
    bare.add_plugin(std::make_unique<framework::GlobalShortcutPlugin>(
        [](framework::App&, framework::Shortcut const&, framework::ShortcutState) { }));
    auto& state = bare.state<quillmark::State>();
    ASSERT_FALSE(state.capturing.exchange(true));
    quillmark::finish_capture(bare, sample_image());
    EXPECT_FALSE(state.capturing.is_set());
    EXPECT_EQ(state.current_capture.copy(), std::nullopt);
    EXPECT_TRUE(bare.events().empty());
}

TEST_F(CaptureFlow, ANewCaptureReplacesTheStoredOne)
{
    enter_editor(sample_image());
    quillmark::finish_capture(app, ScreenImage { { 0xFF }, 5, 6, 7, 8 });
    // The earlier record is replaced whole; the single byte 0xFF is stored as /w==.
    EXPECT_EQ(state().current_capture.copy(), (CaptureRecord { "/w==", 5, 6, 7, 8 }));
}

} // namespace
