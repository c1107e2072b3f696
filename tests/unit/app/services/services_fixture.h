#pragma once

// A stand-in for the framework's application (the real one needs a display), with the real run
// time and state manager, the program's State and Services records, and an update and usage
// server on loopback that the services reach through their environment settings.

#include "app/services/services.h"
#include "app/settings.h"
#include "app/state.h"
#include "framework/app.h"
#include "tests/support/release_publisher.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace services_test {

struct Event {
    std::string name;
    framework::Json payload;
};

class FakeApp final : public framework::App {
  public:
    FakeApp(framework::Context context, std::vector<std::string> arguments)
        : m_context(std::move(context)), m_arguments(std::move(arguments))
    {
    }

    framework::StateManager& state() override { return m_state; }
    using framework::App::state;
    std::shared_ptr<framework::Window> window(std::string_view) const override { return nullptr; }
    void emit(std::string_view event, framework::Json const& payload) override
    {
        std::scoped_lock lock(m_mutex);
        m_events.push_back({ std::string(event), payload });
        m_changed.notify_all();
    }
    void exit(int code) override
    {
        std::scoped_lock lock(m_mutex);
        m_exit_code = code;
    }
    framework::Runtime& runtime() override { return m_runtime; }
    framework::Context const& context() const override { return m_context; }
    framework::Context& mutable_context() { return m_context; }
    std::vector<std::string> const& arguments() const override { return m_arguments; }
    [[noreturn]] void run() override { std::abort(); }

    std::vector<Event> events() const
    {
        std::scoped_lock lock(m_mutex);
        return m_events;
    }
    // Waits (bounded) until count events have been emitted.
    std::vector<Event> wait_for_events(std::size_t count) const
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(20),
                           [&] { return m_events.size() >= count; });
        EXPECT_GE(m_events.size(), count) << "the events did not come in time";
        return m_events;
    }
    std::optional<int> exit_code() const
    {
        std::scoped_lock lock(m_mutex);
        return m_exit_code;
    }

  protected:
    std::vector<framework::Plugin*> plugins() const override { return {}; }

  private:
    framework::StateManager m_state;
    framework::Runtime m_runtime;
    framework::Context m_context;
    std::vector<std::string> m_arguments;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Event> m_events;
    std::optional<int> m_exit_code;
};

struct ServicesFixture {
    test::ReleasePublisher updates;
    test::TempDir home;
    test::ScopedEnv env;
    // Never destroyed: like the real application it lives until the process ends, so a task or
    // thread still holding it stays safe.
    FakeApp& app = *new FakeApp(context(), { "--tray" });

    explicit ServicesFixture(bool telemetry = true)
    {
        env.set("XDG_DATA_HOME", (home / "data").string());
        env.set("TMPDIR", home.path().string());
        env.set("QUILLMARK_UPDATE_ENDPOINT", std::nullopt);
        env.set("QUILLMARK_UPDATE_PUBKEY", std::nullopt);
        env.set("QUILLMARK_UPDATE_CA_FILE", updates.server.ca_file().string());
        env.set("QUILLMARK_USAGE_SERVER", updates.server.url(""));
        env.set("QUILLMARK_USAGE_CA_FILE", updates.server.ca_file().string());
        updates.server.set_route("/api/usage", { .status = 204 });
        auto settings = quillmark::default_settings();
        settings.telemetry = telemetry;
        app.state().manage(std::make_shared<quillmark::services::Services>());
        app.state().manage(std::make_shared<quillmark::State>(settings));
    }

    framework::Context context() const
    {
        framework::Context context;
        context.package.version = "2.1.0";
        context.plugin_config["updater"] = { { "endpoints", { updates.manifest_url() } },
                                             { "pubkey", updates.key.public_key_base64() },
                                             { "windows", { { "installMode", "quiet" } } } };
        return context;
    }
    quillmark::services::Services& services() { return app.state<quillmark::services::Services>(); }
    quillmark::State& state() { return app.state<quillmark::State>(); }
    std::string installation_id_file() const { return home.read("data/Quillmark/installation-id"); }
};

} // namespace services_test
