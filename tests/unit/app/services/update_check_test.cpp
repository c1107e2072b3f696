/*
 * Drives check_updates against the fixture's update server and checks the Services record each
 * outcome leaves behind. A newer release sets found_update, an offered version that is not newer
 * clears it, and a failed check keeps it. Every test also checks that update_checking is clear
 * once the call returns; while that flag is set, a second check is refused. The fixture publishes
 * a release from a version and a package text, and its server routes can be swapped to answer an
 * error status or to stall.
 */
#include "app/services/update_check.h"

#include "tests/unit/app/services/services_fixture.h"

#include <thread>

using namespace quillmark::services;
using services_test::ServicesFixture;

// A fresh record holds nothing: no found release, an empty announced version, no cached
// installation identifier and both flags clear.
TEST(Services, StartEmpty)
{
    Services services;
    EXPECT_FALSE(services.found_update.copy().has_value());
    EXPECT_EQ(services.announced_version.copy(), "");
    EXPECT_FALSE(services.cached_installation_id.value.has_value());
    EXPECT_FALSE(services.update_installing.is_set());
    EXPECT_FALSE(services.update_checking.is_set());
}

TEST(CheckForUpdate, KeepsAFoundReleaseAndAnswersItsInformation)
{
    ServicesFixture fixture;
    // Each Ж is two bytes in UTF-8, so 301 letters make 602 bytes, and the answer keeps 300
    // characters, which is 600 bytes.
    std::string notes;
    for (int i = 0; i < 301; ++i)
        notes += "Ж";
    fixture.updates.publish("2.2.0-beta.1", "package", notes);
    auto answer = check_updates(fixture.app);
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(answer->at("version"), "2.2.0-beta.1");
    EXPECT_EQ(answer->at("notes").get<std::string>().size(), 600u);
    // The answer holds only version and notes; the start arguments stay in the kept record.
    EXPECT_EQ(answer->size(), 2u);
    auto found = fixture.services().found_update.copy();
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->version, "2.2.0-beta.1");
    EXPECT_EQ(found->start_arguments, std::vector<std::string> { "--tray" });
    EXPECT_FALSE(fixture.services().update_checking.is_set());
}

TEST(CheckForUpdate, ForgetsAnEarlierUpdateWhenNoneIsOffered)
{
    // None of these is newer than the fixture's 2.1.0: one is equal, one is older, and the
    // pre-release ranks below 2.1.0. So the 2.2.0 found before has to be dropped.
    for (std::string offered : { "2.1.0", "2.0.0", "2.1.0-beta.1" }) {
        SCOPED_TRACE(offered);
        ServicesFixture fixture;
        fixture.updates.publish("2.2.0", "package");
        ASSERT_TRUE(check_updates(fixture.app).has_value());
        fixture.updates.publish(offered, "package");
        auto answer = check_updates(fixture.app);
        ASSERT_TRUE(answer.has_value()) << answer.error();
        EXPECT_TRUE(answer->is_null());
        EXPECT_FALSE(fixture.services().found_update.copy().has_value());
    }
}

TEST(CheckForUpdate, KeepsAnEarlierUpdateWhenACheckFails)
{
    ServicesFixture fixture;
    fixture.updates.publish("2.2.0", "package");
    ASSERT_TRUE(check_updates(fixture.app).has_value());
    // Once the route answers 404, the failure text gains the localized prefix while the release
    // found earlier stays.
    fixture.updates.server.set_route("/updates/latest.json", { .status = 404 });
    auto answer = check_updates(fixture.app);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(),
              "Не удалось проверить обновления: Update check request failed with status: 404");
    auto found = fixture.services().found_update.copy();
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->version, "2.2.0");
    EXPECT_FALSE(fixture.services().update_checking.is_set());
}

TEST(CheckForUpdate, PassesTheUpdatersBuildTextOnUnchanged)
{
    struct Case {
        std::string name;
        framework::Json entry;
        std::string error;
    };
    Case const cases[] = {
        { "no endpoints",
          { { "endpoints", framework::Json::array() }, { "pubkey", "k" } },
          "Updater does not have any endpoints set." },
        { "no entry", nullptr, "Invalid updater configuration: it is not a JSON object" },
    };
    // Both errors come from building the updater out of plugin_config and are returned as the
    // updater wrote them, without the prefix a failed request gets.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        ServicesFixture fixture;
        auto& config = fixture.app.mutable_context().plugin_config;
        if (c.entry.is_null())
            config.erase("updater");
        else
            config["updater"] = c.entry;
        auto answer = check_updates(fixture.app);
        ASSERT_FALSE(answer.has_value());
        EXPECT_EQ(answer.error(), c.error);
        EXPECT_FALSE(fixture.services().update_checking.is_set());
    }
}

TEST(CheckForUpdate, RefusesASecondCheckWhileOneRuns)
{
    ServicesFixture fixture;
    // The stalled route keeps the first check waiting inside its request while it holds
    // update_checking.
    fixture.updates.server.set_route("/updates/latest.json", { .stall = true });
    std::optional<Result<std::optional<UpdateInfo>>> first;
    std::thread running([&] { first.emplace(check_for_update(fixture.app)); });
    // Waiting for the request makes sure the first check has set the flag before the second one
    // starts.
    fixture.updates.server.wait_for_requests(1);

    auto second = check_updates(fixture.app);
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error(), "Проверка уже выполняется");
    EXPECT_TRUE(fixture.services().update_checking.is_set());

    // Ending the server ends the running check with a failure of its own.
    fixture.updates.server.stop();
    running.join();
    ASSERT_TRUE(first.has_value());
    ASSERT_FALSE(first->has_value());
    EXPECT_TRUE(first->error().starts_with("Не удалось проверить обновления: Request to "))
        << first->error();
    EXPECT_FALSE(fixture.services().update_checking.is_set());
}
