/*
 * Checks the command dispatcher through invoke_handler and page_commands: app_version answers with
 * the manifest's version, names must match a command exactly or are left unanswered for the
 * framework, the sixteen commands each run on the expected kind of thread, and argument faults get
 * the framework's texts. Each call is built with make_call and its answer lands in a shared
 * CallOutcome, which records whether, how and on which thread it was answered.
 */
#include "app/commands/dispatcher.h"

#include "app/manifest/manifest.h"
#include "tests/unit/app/program_app.h"

#include <algorithm>

#include <gtest/gtest.h>

TEST(Dispatcher, AnswersTheManifestVersion)
{
    test::FakeApp app(quillmark::manifest::create_main_context());
    auto outcome = std::make_shared<test::CallOutcome>();
    auto call = test::make_call(app, "app_version", framework::Json::object(), outcome);
    EXPECT_TRUE(quillmark::invoke_handler(call));
    ASSERT_TRUE(outcome->answered);
    EXPECT_TRUE(outcome->ok);
    EXPECT_EQ(outcome->value, "2.1.0");
}

TEST(Dispatcher, LeavesNamesThatDoNotMatchExactlyToTheFramework)
{
    test::FakeApp app(quillmark::manifest::create_main_context());
    // Changed case, a space before or after, a hyphen, an empty name and a dropped underscore all
    // count as different names; false from invoke_handler hands the call on, so no answer is
    // recorded.
    for (std::string name : { "App_version", "app_version ", "app-version", " app_version", "", "appversion" }) {
        SCOPED_TRACE(name);
        auto outcome = std::make_shared<test::CallOutcome>();
        auto call = test::make_call(app, name, framework::Json::object(), outcome);
        EXPECT_FALSE(quillmark::invoke_handler(call));
        EXPECT_FALSE(outcome->answered);
    }
}

TEST(Dispatcher, KnowsTheSixteenCommandsAndRunsEachWhereItBelongs)
{
    struct Case {
        std::string_view name;
        framework::Runs runs;
    };
    using enum framework::Runs;
    constexpr Case expected[] = {
        { "settings", OnUiThread },      { "save_settings", OnUiThread },
        { "listen_key", OnUiThread },    { "shortcut_status", OnUiThread },
        { "hide_settings", OnUiThread }, { "app_version", OnUiThread },
        { "begin_capture", OnUiThread }, { "get_capture", OnUiThread },
        { "editor_ready", OnUiThread },  { "close_editor", OnUiThread },
        { "open_folder", OnUiThread },   { "copy_image", OnUiThread },
        { "save_image", AsTask },        { "pick_folder", AsTask },
        { "check_updates", OnBlockingPool }, { "install_update", OnBlockingPool },
    };
    auto commands = quillmark::page_commands();
    // Comparing sizes first makes an added or dropped command fail here, since the loop below only
    // looks up the expected names.
    ASSERT_EQ(commands.size(), std::size(expected));
    for (auto const& c : expected) {
        SCOPED_TRACE(c.name);
        auto found = std::ranges::find(commands, c.name, &framework::PageCommand::name);
        ASSERT_NE(found, commands.end());
        EXPECT_EQ(found->runs, c.runs);
    }
}

TEST(Dispatcher, ArgumentFaultsAreAnsweredWithTheFrameworkTextsWhereTheBodyRuns)
{
    struct Case {
        std::string command;
        framework::Json payload;
        std::string error;
        bool from_task;
    };
    Case const cases[] = {
        { "listen_key", framework::Json::object(), framework::missing_argument_text("listen_key", "enabled"),
          false },
        { "listen_key", { { "enabled", "true" } },
          framework::invalid_argument_text("listen_key", "enabled", "type must be boolean, but is string"),
          false },
        { "copy_image", { { "data", 5 } },
          framework::invalid_argument_text("copy_image", "data", "type must be string, but is number"), false },
        { "save_image", { { "saveAs", false } }, framework::missing_argument_text("save_image", "data"), true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.command + " " + c.payload.dump());
        test::ProgramApp app;
        auto outcome = std::make_shared<test::CallOutcome>();
        auto call = test::make_call(app, c.command, c.payload, outcome);
        ASSERT_TRUE(quillmark::invoke_handler(call));
        // Waiting is needed because save_image runs as a task and answers on another thread; the
        // thread comparison below then shows that task bodies report their argument faults from
        // the task, while the others answer on this thread.
        ASSERT_TRUE(outcome->wait());
        EXPECT_FALSE(outcome->ok);
        EXPECT_EQ(outcome->value, c.error);
        EXPECT_EQ(outcome->thread != std::this_thread::get_id(), c.from_task);
        // No faulting call, listen_key included, may leave the program's listening flag set.
        EXPECT_FALSE(app.program_state().listening.is_set());
    }
}
