/*
 * Tests services_tick, which runs the background services for a tick count n, and services_loop,
 * which drives the ticks on a thread. Going by the cases, an update check runs on tick 0 and every
 * multiple of 360, and a usage report on multiples of 60 while telemetry is on. A version that is
 * found is announced once, with an update-available event and an opened settings window. The
 * announcement waits while a capture or an install is under way. LoopFixture records window
 * openings and announced versions against the loopback server that ServicesFixture sets up.
 */
#include "app/services/services_loop.h"

#include "app/services/update_check.h"
#include "tests/unit/app/services/services_fixture.h"

#include <atomic>
#include <thread>

using namespace quillmark::services;
using services_test::ServicesFixture;

namespace {

struct LoopFixture : ServicesFixture {
    std::atomic<int> windows_opened { 0 };
    // Counts settings windows opened in place of showing one.
    OpenSettingsWindow open = [this](framework::App&) { ++windows_opened; };
    LoopSchedule schedule;

    // Telemetry is off by default, so usage reports add no requests to the server.
    explicit LoopFixture(bool telemetry = false) : ServicesFixture(telemetry) {}
    void tick(std::uint64_t n) { services_tick(app, open, n, schedule); }
    std::vector<std::string> announced() const
    {
        std::vector<std::string> versions;
        // Keeps only update-available events, in the order they were sent.
        for (auto const& event : app.events())
            if (event.event == "update-available")
                versions.push_back(event.payload.at("version"));
        return versions;
    }
};

} // namespace

TEST(ServicesLoop, AnnouncesAFoundVersionOncePerRun)
{
    LoopFixture fixture;
    fixture.updates.publish("2.2.0", "package", "Исправления");
    // Tick 0 checks, finds a version newer than the package's, and announces it.
    fixture.tick(0);
    EXPECT_EQ(fixture.windows_opened, 1);
    auto events = fixture.app.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].payload,
              (framework::Json { { "version", "2.2.0" }, { "notes", "Исправления" } }));
    EXPECT_EQ(fixture.services().announced_version.copy(), "2.2.0");

    // Tick 360 checks again and finds the same version, which is not announced a second time.
    for (std::uint64_t n : { 1, 2, 360 })
        fixture.tick(n);
    EXPECT_EQ(fixture.announced(), std::vector<std::string> { "2.2.0" });
    EXPECT_EQ(fixture.windows_opened, 1);
}

TEST(ServicesLoop, ChecksOnlyOnEvery360thTick)
{
    LoopFixture fixture;
    fixture.updates.publish("2.2.0", "package");
    // None of these ticks is a multiple of 360, and with telemetry off, tick 60 sends nothing
    // either.
    for (std::uint64_t n : { 1, 59, 60, 359 })
        fixture.tick(n);
    EXPECT_TRUE(fixture.updates.server.requests().empty());
    // 720 is a multiple of 360, so this tick makes exactly one request.
    fixture.tick(720);
    EXPECT_EQ(fixture.updates.server.requests().size(), 1u);
    EXPECT_EQ(fixture.announced(), std::vector<std::string> { "2.2.0" });
}

TEST(ServicesLoop, ReportsActiveOnEvery60thTickWhileStatisticsAreOn)
{
    LoopFixture fixture(true);
    // The published version equals the package's, so there is nothing to announce. Tick 60 is not
    // a check tick either way.
    fixture.updates.publish("2.1.0", "package");
    fixture.tick(60);
    auto requests = fixture.updates.server.wait_for_requests(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/api/usage");
    EXPECT_NE(requests[0].body.find("\"event\":\"active\""), std::string::npos) << requests[0].body;
}

TEST(ServicesLoop, WaitsForTheCaptureAndTheInstallToEnd)
{
    for (bool capture : { true, false }) {
        SCOPED_TRACE(capture ? "capture" : "install");
        LoopFixture fixture;
        fixture.updates.publish("2.2.0", "package");
        // Sets one of the two flags that hold back an announcement.
        auto& flag = capture ? fixture.state().capturing : fixture.services().update_installing;
        flag.exchange(true);
        fixture.tick(0);
        fixture.tick(1);
        EXPECT_TRUE(fixture.announced().empty());
        EXPECT_EQ(fixture.windows_opened, 0);
        flag.exchange(false);
        // Tick 2 is no check tick, yet it announces: the version found on tick 0 was kept until it
        // could be shown.
        fixture.tick(2);
        EXPECT_EQ(fixture.announced(), std::vector<std::string> { "2.2.0" });
    }
}

TEST(ServicesLoop, AnnouncesEachNewVersionAndWhatThePageFound)
{
    LoopFixture fixture;
    fixture.updates.publish("2.2.0", "package");
    // A check outside the loop; a later tick that is not a check tick announces its result.
    ASSERT_TRUE(check_updates(fixture.app).has_value());
    fixture.tick(5);
    fixture.updates.publish("2.3.0", "package");
    ASSERT_TRUE(check_updates(fixture.app).has_value());
    fixture.tick(6);
    // A later check finding nothing, then the same version again: no second announcement.
    fixture.updates.publish("2.1.0", "package");
    ASSERT_TRUE(check_updates(fixture.app).has_value());
    fixture.tick(7);
    fixture.updates.publish("2.3.0", "package");
    // The check on tick 360 finds a version already announced.
    fixture.tick(360);
    EXPECT_EQ(fixture.announced(), (std::vector<std::string> { "2.2.0", "2.3.0" }));
    EXPECT_EQ(fixture.windows_opened, 2);
}

TEST(ServicesLoop, IgnoresAFailedOrRefusedCheck)
{
    LoopFixture fixture;
    fixture.updates.server.set_route("/updates/latest.json", { .status = 500 });
    fixture.tick(0);
    // With a check already marked as running, the check on tick 360 does not announce anything.
    fixture.services().update_checking.exchange(true);
    fixture.tick(360);
    EXPECT_TRUE(fixture.app.events().empty());
}

TEST(ServicesLoop, TicksFirstAfterTheFirstDelay)
{
    LoopFixture fixture;
    fixture.updates.publish("2.2.0", "package");
    // The thread never ends: what it holds must outlive the test, and its second tick must not
    // come while the test runs.
    auto opened = std::make_shared<std::atomic<int>>(0);
    // The first tick comes after 10 ms, and the next not for an hour.
    LoopSchedule schedule { .first_delay = std::chrono::milliseconds(10),
                            .tick_period = std::chrono::hours(1) };
    // The counter is captured through a shared pointer, so the detached thread can still use it
    // after the test ends.
    std::thread(
        services_loop, std::ref(fixture.app), [opened](framework::App&) { ++*opened; }, schedule)
        .detach();
    // Waits for the first tick's announcement.
    auto events = fixture.app.wait_for_events(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, "update-available");
    EXPECT_EQ(*opened, 1);
}
