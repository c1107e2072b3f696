/*
 * Tests read_updater_config on parsed JSON: it reads the endpoint list, the public key and an
 * optional Windows install mode, defaults to Quiet when "windows" is absent, and leaves ca_file
 * empty. Each failure is a single message after the prefix "Invalid updater configuration: ".
 */
#include "framework/updater/updater_config.h"

#include <gtest/gtest.h>

using namespace framework::updater;

TEST(UpdaterConfig, ReadsThePluginEntry)
{
    struct Case {
        std::string json;
        InstallMode mode;
    };
    // The last case has no "windows" object at all and still yields Quiet.
    Case const cases[] = {
        { R"({"endpoints":["https://a/latest.json","https://b"],"pubkey":"k","windows":{"installMode":"quiet"}})",
          InstallMode::Quiet },
        { R"({"endpoints":["https://a/latest.json","https://b"],"pubkey":"k","windows":{"installMode":"passive"}})",
          InstallMode::Passive },
        { R"({"endpoints":["https://a/latest.json","https://b"],"pubkey":"k","windows":{"installMode":"basicUi"}})",
          InstallMode::BasicUi },
        { R"({"endpoints":["https://a/latest.json","https://b"],"pubkey":"k"})",
          InstallMode::Quiet },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.json);
        auto config = read_updater_config(framework::Json::parse(c.json));
        ASSERT_TRUE(config.has_value()) << config.error();
        EXPECT_EQ(config->endpoints,
                  (std::vector<std::string> { "https://a/latest.json", "https://b" }));
        EXPECT_EQ(config->pubkey, "k");
        EXPECT_EQ(config->install_mode, c.mode);
        EXPECT_FALSE(config->ca_file.has_value());
    }
}

TEST(UpdaterConfig, NamesWhatIsWrong)
{
    struct Case {
        std::string json;
        std::string error;
    };
    // Cases without "endpoints" fail only on later fields, so a missing list is accepted at this
    // stage; an empty list is refused later by Updater::build. An unknown install mode such as
    // "silent" is refused with the three accepted names.
    Case const cases[] = {
        { "[]", "it is not a JSON object" },
        { R"({"endpoints":"https://a","pubkey":"k"})", "\"endpoints\" is not a list" },
        { R"({"endpoints":[1],"pubkey":"k"})", "an endpoint is not a text" },
        { R"({"endpoints":[]})", "\"pubkey\" is not a text" },
        { R"({"pubkey":"k","windows":"quiet"})", "\"windows\" is not a JSON object" },
        { R"({"pubkey":"k","windows":{"installMode":"silent"}})",
          "\"installMode\" is not \"quiet\", \"passive\" or \"basicUi\"" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.json);
        auto config = read_updater_config(framework::Json::parse(c.json));
        ASSERT_FALSE(config.has_value());
        EXPECT_EQ(config.error(), "Invalid updater configuration: " + c.error);
    }
}
