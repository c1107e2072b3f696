/*
 * Tests the single-instance plugin on a fake app, with a temporary runtime folder set through
 * XDG_RUNTIME_DIR and the test thread marked as the UI thread. The first test claims the instance,
 * makes a second claim from another thread, and iterates the main loop until the plugin's handler
 * has seen that later start's arguments and working folder. The second test checks that an
 * identifier that cannot be claimed makes initialize fail with its error text.
 */
#include "framework/single_instance_plugin.h"

#include "framework/ui_thread.h"
#include "platform/single_instance.h"
#include "tests/integration/platform/main_loop.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/app/fake_app.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace {

constexpr auto wait_limit = std::chrono::seconds(10);

struct LaterStart {
    framework::App* app;
    std::vector<std::string> arguments;
    std::string working_directory;
};

framework::Context context_named(std::string identifier)
{
    framework::Context context;
    context.identifier = std::move(identifier);
    return context;
}

// The instance's lock and socket in a runtime folder of the test's own.
class SingleInstancePlugin : public testing::Test {
  protected:
    SingleInstancePlugin()
    {
        m_env.set("XDG_RUNTIME_DIR", m_runtime.path().string());
        // The handler's on_ui_thread check below is measured against this thread.
        framework::mark_ui_thread();
    }

    // m_env is declared after m_runtime, so it is destroyed first and the environment setting goes
    // before the folder it names.
    test::TempDir m_runtime{ test::TempBase::Sockets };
    test::ScopedEnv m_env;
};

} // namespace

TEST_F(SingleInstancePlugin, LaterStartsReachTheHandlerOnTheMainLoop)
{
    test::FakeApp app(context_named("org.example.single-instance"), { "--tray" });
    std::vector<LaterStart> starts;
    std::vector<bool> on_main_loop;
    app.add_plugin(std::make_unique<framework::SingleInstancePlugin>(
        [&](framework::App& app, std::vector<std::string> arguments, std::string folder) {
            starts.push_back({ &app, std::move(arguments), std::move(folder) });
            on_main_loop.push_back(framework::on_ui_thread());
        }));
    auto claimed = app.plugin<framework::SingleInstancePlugin>().initialize(app);
    ASSERT_TRUE(claimed.has_value()) << claimed.error();

    // A later start, as another process would make it (the lock is per open file, so this
    // process's own second claim meets the first one).
    std::optional<Result<platform::InstanceRole>> second;
    // The second claim runs on its own thread so that this thread is free to iterate the main loop
    // while the claim is in progress.
    std::thread later([&] {
        second.emplace(platform::acquire_single_instance(
            { "org.example.single-instance", { "--tray", "Настройки" }, {} }));
    });
    // The handler runs from the main loop, so the loop is iterated until the start arrives or the
    // limit passes.
    ASSERT_TRUE(test::iterate_until([&] { return !starts.empty(); }, wait_limit));
    later.join();
    ASSERT_TRUE(second && second->has_value()) << (second ? second->error() : "no answer");
    EXPECT_TRUE(std::holds_alternative<platform::HandedOver>(**second));

    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].app, &app);
    EXPECT_EQ(starts[0].arguments, (std::vector<std::string> { "--tray", "Настройки" }));
    // The later start ran in this same process, so its working folder is this process's current
    // path.
    EXPECT_EQ(starts[0].working_directory, std::filesystem::current_path().string());
    EXPECT_EQ(on_main_loop, (std::vector<bool> { true }));
}

TEST_F(SingleInstancePlugin, AClaimThatCannotBeMadeFailsWithItsText)
{
    // The space makes the identifier one that cannot be claimed, and the error text quotes it.
    test::FakeApp app(context_named("bad id"));
    app.add_plugin(std::make_unique<framework::SingleInstancePlugin>(
        [](framework::App&, std::vector<std::string>, std::string) {}));
    auto claimed = app.plugin<framework::SingleInstancePlugin>().initialize(app);
    ASSERT_FALSE(claimed.has_value());
    EXPECT_EQ(claimed.error(), "Invalid single-instance identifier: bad id");
}
