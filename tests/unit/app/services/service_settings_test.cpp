/*
 * Tests that updater_settings and usage_settings start from built-in values and replace each one
 * set in a QUILLMARK_ environment variable. The update endpoint replaces the whole endpoint list.
 * The install mode has no override.
 */
#include "app/services/service_settings.h"

#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

using namespace quillmark::services;

// Built-in values that differ from every override used below, so a test can tell which one was
// taken.
static framework::updater::UpdaterConfig const built_in_updater {
    .endpoints = { "https://updates.example.test/updates/latest.json" },
    .pubkey = "built-in key",
    .install_mode = framework::updater::InstallMode::Quiet,
    .ca_file = std::nullopt
};
static UsageServer const built_in_usage { "https://usage.example.test",
                                          "/etc/ssl/certs/ca-certificates.crt" };

// Unsets every override, so the environment the tests run in cannot leak into the results.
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
    // An empty public key is treated as unset, and the built-in key is kept.
    env.set("QUILLMARK_UPDATE_PUBKEY", "");
    auto updater = updater_settings(built_in_updater);
    EXPECT_EQ(updater.endpoints, built_in_updater.endpoints);
    EXPECT_EQ(updater.pubkey, "built-in key");
    EXPECT_FALSE(updater.ca_file.has_value());
    auto usage = usage_settings(built_in_usage);
    EXPECT_EQ(usage.address, built_in_usage.address);
    EXPECT_EQ(usage.ca_file, built_in_usage.ca_file);
}

TEST(ServiceSettings, ReportsToTheMakersServerByDefault)
{
    // The built-in usage server, with the system CA bundle as its certificate file.
    auto usage = default_usage_server();
    EXPECT_EQ(usage.address, "https://usage.tessaranvik.tech");
    EXPECT_EQ(usage.ca_file, "/etc/ssl/certs/ca-certificates.crt");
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
    auto updater = updater_settings(built_in_updater);
    // The single endpoint from the environment replaces the list, rather than being added to it.
    EXPECT_EQ(updater.endpoints, std::vector<std::string> { "https://127.0.0.1:8443/latest.json" });
    EXPECT_EQ(updater.pubkey, "test key");
    EXPECT_EQ(updater.ca_file, "/tmp/update-ca.pem");
    // The install mode is kept from the built-in value.
    EXPECT_EQ(updater.install_mode, framework::updater::InstallMode::Quiet);
    auto usage = usage_settings(built_in_usage);
    EXPECT_EQ(usage.address, "https://127.0.0.1:9443");
    EXPECT_EQ(usage.ca_file, "/tmp/usage-ca.pem");
}
