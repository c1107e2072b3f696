#pragma once

// The fake application (the real one needs a display) with the program's State and Services
// records, and an update and usage server on loopback that the services reach through their
// environment settings.

#include "app/services/services.h"
#include "app/settings.h"
#include "app/state.h"
#include "tests/support/release_publisher.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/app/fake_app.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace services_test {

struct ServicesFixture {
    test::ReleasePublisher updates;
    test::TempDir home;
    test::ScopedEnv env;
    // Never destroyed: like the real application it lives until the process ends, so a task or
    // thread still holding it stays safe.
    test::FakeApp& app = *new test::FakeApp(context(), { "--tray" });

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
