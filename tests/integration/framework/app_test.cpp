/*
 * Death tests of the framework's App builder and run loop. Each scenario runs in a child under
 * gtest's threadsafe death-test style and is judged by its exit code and what it wrote to standard
 * error. A plugin whose initialize fails makes build return an error carrying that text. A failing
 * setup hook still runs after plugin initialization, prints its text, shuts plugins down on the UI
 * thread and ends with code 101. An exit asked from a runtime worker ends with the code it was
 * given, after plugin shutdown.
 */
#include "test_app.h"

#include "framework/ui_thread.h"

using namespace framework;
using framework_test::hidden_window;
using framework_test::test_context;

namespace {

class FailingPlugin final : public Plugin {
  public:
    std::string_view name() const override { return "failing"; }
    Result<> initialize(App&) override { return fail("the tray cannot be made"); }
};

class TracingPlugin final : public Plugin {
  public:
    std::string_view name() const override { return "tracing"; }
    Result<> initialize(App& app) override
    {
        // Prints whether initialize runs on the UI thread and whether a "main" window exists yet;
        // the setup test expects 1 and 0.
        std::fprintf(stderr, "initialized on the UI thread: %d, windows: %d\n", on_ui_thread(),
                     app.window("main") != nullptr);
        return {};
    }
    void shutdown(App&) override
    {
        std::fprintf(stderr, "shut down on the UI thread: %d\n", on_ui_thread());
    }
};

void build_with_failing_plugin()
{
    Builder builder;
    builder.plugin(std::make_unique<FailingPlugin>());
    // A writable array with a terminating null pointer, passed with a count of 1.
    char program[] = "integration_framework";
    char* argv[] = { program, nullptr };
    auto app =
        builder.build(test_context({ hidden_window("main", "listen.html", 300, 200) }), 1, argv);
    std::fprintf(stderr, "build: %s\n", app ? "succeeded" : app.error().c_str());
    // The build's outcome becomes the exit code, 0 or 5, and _Exit skips destructors so only that
    // code and the printed line reach the death test.
    std::_Exit(app ? 0 : 5);
}

void run_failing_setup()
{
    framework_test::end_after_seconds(60, "the setup hook");
    Builder builder;
    builder.plugin(std::make_unique<TracingPlugin>()).setup([](App&) -> Result<> {
        return fail("Не удалось создать меню");
    });
    framework_test::run_app(builder,
                            test_context({ hidden_window("main", "listen.html", 300, 200) }));
}

void run_exit_from_worker()
{
    framework_test::end_after_seconds(60, "the exit");
    Builder builder;
    builder.plugin(std::make_unique<TracingPlugin>()).setup([](App& app) -> Result<> {
        std::fprintf(stderr, "arguments: %zu\n", app.arguments().size());
        // The exit is asked from a spawned worker, not the UI thread; the reference stays valid
        // because the app outlives the run.
        app.runtime().spawn([&app] { app.exit(3); });
        return {};
    });
    framework_test::run_app(builder,
                            test_context({ hidden_window("main", "listen.html", 300, 200) }));
}

} // namespace

TEST(App, AFailingPluginFailsTheBuildWithItsText)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(build_with_failing_plugin(), testing::ExitedWithCode(5),
                "build: the tray cannot be made");
}

TEST(App, AFailingSetupHookEndsTheProcessWithItsTextAndCode101)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The (.|\n)* part allows any lines between the initialize trace, the hook's text and the
    // shutdown trace, but keeps their order.
    EXPECT_EXIT(run_failing_setup(), testing::ExitedWithCode(101),
                "initialized on the UI thread: 1, windows: 0\n(.|\n)*Не удалось создать меню\nshut "
                "down on the UI thread: 1");
}

TEST(App, ExitFromAWorkerShutsThePluginsDownAndEndsWithTheCode)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(run_exit_from_worker(), testing::ExitedWithCode(3),
                "arguments: 0\n(.|\n)*shut down on the UI thread: 1");
}
