#include "app/services/service_settings.h"

#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

using namespace quillmark::services;

static framework::updater::UpdaterConfig const built_in_updater {
    .endpoints = { "https://updates.example.test/updates/latest.json" },
    .pubkey = "built-in key",
    .install_mode = framework::updater::InstallMode::Quiet,
    .ca_file = std::nullopt
};
static UsageServer const built_in_usage { "https://usage.example.test",
                                          "/etc/ssl/certs/ca-certificates.crt" };

static void clear_overrides(test::ScopedEnv& env)
{
    for (auto const* name :
         { "QUILLMARK_UPDATE_ENDPOINT", "QUILLMARK_UPDATE_PUBKEY", "QUILLMARK_UPDATE_CA_FILE",
           "QUILLMARK_USAGE_SERVER", "QUILLMARK_USAGE_CA_FILE" })
        env.set(name, std::nullopt);
}

TEST(ServiceSettings, KeepsTheBuiltInValuesWithoutOverrides)
{
    test::ScopedEnv env;
    clear_overrides(env);
    env.set("QUILLMARK_UPDATE_PUBKEY", "");
    auto settings = service_settings(built_in_updater, built_in_usage);
    EXPECT_EQ(settings.updater.endpoints, built_in_updater.endpoints);
    EXPECT_EQ(settings.updater.pubkey, "built-in key");
    EXPECT_FALSE(settings.updater.ca_file.has_value());
    EXPECT_EQ(settings.usage.address, built_in_usage.address);
    EXPECT_EQ(settings.usage.ca_file, built_in_usage.ca_file);
}

TEST(ServiceSettings, TakesEachOverrideFromTheEnvironment)
{
    test::ScopedEnv env;
    clear_overrides(env);
    env.set("QUILLMARK_UPDATE_ENDPOINT", "https://127.0.0.1:8443/latest.json");
    env.set("QUILLMARK_UPDATE_PUBKEY", "test key");
    env.set("QUILLMARK_UPDATE_CA_FILE", "/tmp/update-ca.pem");
    env.set("QUILLMARK_USAGE_SERVER", "https://127.0.0.1:9443");
    env.set("QUILLMARK_USAGE_CA_FILE", "/tmp/usage-ca.pem");
    auto settings = service_settings(built_in_updater, built_in_usage);
    EXPECT_EQ(settings.updater.endpoints,
              std::vector<std::string> { "https://127.0.0.1:8443/latest.json" });
    EXPECT_EQ(settings.updater.pubkey, "test key");
    EXPECT_EQ(settings.updater.ca_file, "/tmp/update-ca.pem");
    EXPECT_EQ(settings.updater.install_mode, framework::updater::InstallMode::Quiet);
    EXPECT_EQ(settings.usage.address, "https://127.0.0.1:9443");
    EXPECT_EQ(settings.usage.ca_file, "/tmp/usage-ca.pem");
}
