/*
 * Drives send_usage, which sends a report before returning, and report_usage, which hands the
 * report to the app's run time, against the fixture's server. The installation identifier is read
 * from the installation-id file under the data folder, or made as a new UUID and written there,
 * then cached in Services for the rest of the run. A report goes out only once an identifier is
 * settled. Reports are skipped while statistics are off, first reports started together share one
 * identifier, and a failed write leaves the cache empty so the next report tries again.
 */
#include "app/services/usage.h"

#include "app/services/uuid.h"
#include "tests/unit/app/services/services_fixture.h"

#include <future>
#include <memory>
#include <thread>

using namespace quillmark::services;
using services_test::ServicesFixture;

// Parses without exceptions, so a malformed body gives a discarded value that fails the
// comparisons; ordered_json keeps the keys in the order they were sent.
static nlohmann::ordered_json report_of(test::ReceivedRequest const& request)
{
    EXPECT_EQ(request.path, "/api/usage");
    return nlohmann::ordered_json::parse(request.body, nullptr, false);
}

TEST(Usage, ReportsWithANewIdentifierKeptForTheRun)
{
    ServicesFixture fixture;
    send_usage(fixture.app, "active");
    auto identifier = fixture.installation_id_file();
    // A new identifier is a 36-character hyphenated UUID text.
    EXPECT_EQ(identifier.size(), 36u);
    EXPECT_TRUE(is_uuid_text(identifier));

    // Later reports of the run neither read nor write the file.
    std::filesystem::remove(fixture.home / "data/Quillmark/installation-id");
    send_usage(fixture.app, "capture");
    // The file is not recreated, because the cached identifier serves the second report.
    EXPECT_FALSE(std::filesystem::exists(fixture.home / "data/Quillmark/installation-id"));

    auto requests = fixture.updates.server.requests();
    ASSERT_EQ(requests.size(), 2u);
    std::string const events[] = { "active", "capture" };
    std::set<std::string> event_ids;
    for (std::size_t i = 0; i < 2; ++i) {
        auto report = report_of(requests[i]);
        std::vector<std::string> keys;
        for (auto const& [key, value] : report.items())
            keys.push_back(key);
        EXPECT_EQ(keys,
                  (std::vector<std::string> { "event", "event_id", "installation_id", "version" }));
        EXPECT_EQ(report["event"], events[i]);
        EXPECT_EQ(report["installation_id"], identifier);
        EXPECT_EQ(report["version"], "2.1.0");
        auto event_id = report["event_id"].get<std::string>();
        EXPECT_TRUE(is_uuid_text(event_id) && event_id.size() == 36u) << event_id;
        event_ids.insert(event_id);
        EXPECT_EQ(requests[i].header("Content-Type"), "application/json");
    }
    // Each report gets an event identifier of its own.
    EXPECT_EQ(event_ids.size(), 2u);
}

TEST(Usage, CarriesTheFilesIdentifierAsItStands)
{
    // A trailing newline is dropped; otherwise the text, braces and upper case included, is sent
    // and kept unchanged.
    for (std::string file : { std::string("67e55044-10b1-426f-9247-bb680e5fe0c8\n"),
                              std::string("{67E55044-10B1-426F-9247-BB680E5FE0C8}") }) {
        SCOPED_TRACE(file);
        ServicesFixture fixture;
        fixture.home.write("data/Quillmark/installation-id", file);
        send_usage(fixture.app, "active");
        // For the braced form find gives npos, so substr keeps the whole text.
        auto expected = file.substr(0, file.find('\n'));
        EXPECT_EQ(report_of(fixture.updates.server.requests().at(0))["installation_id"], expected);
        EXPECT_EQ(fixture.installation_id_file(), expected);
    }
}

TEST(Usage, SendsNothingWhileStatisticsAreOff)
{
    // The false argument starts the fixture with statistics off, so neither call touches the
    // identifier file or the server.
    ServicesFixture fixture(false);
    send_usage(fixture.app, "active");
    report_usage(fixture.app, "active");
    EXPECT_FALSE(std::filesystem::exists(fixture.home / "data/Quillmark/installation-id"));
    EXPECT_TRUE(fixture.updates.server.requests().empty());
}

TEST(Usage, ReportsFromTheRunTimeWhenStatisticsAreOn)
{
    ServicesFixture fixture;
    report_usage(fixture.app, "capture");
    // report_usage returns before sending, so the test waits for the request to arrive.
    auto requests = fixture.updates.server.wait_for_requests(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(report_of(requests[0])["event"], "capture");
}

TEST(Usage, SettlesOneIdentifierForReportsStartedTogether)
{
    ServicesFixture fixture;
    std::vector<std::thread> reports;
    // Four first reports race to settle the identifier, and every one must send the identifier
    // that ends up in the file.
    for (int i = 0; i < 4; ++i)
        reports.emplace_back([&] { send_usage(fixture.app, "active"); });
    for (auto& report : reports)
        report.join();
    auto requests = fixture.updates.server.requests();
    ASSERT_EQ(requests.size(), 4u);
    for (auto const& request : requests)
        EXPECT_EQ(report_of(request)["installation_id"], fixture.installation_id_file());
}

TEST(Usage, TriesAgainWhenTheIdentifierCannotBeWritten)
{
    ServicesFixture fixture;
    // A file where the data folder belongs makes writing the identifier fail: the report is
    // dropped and nothing is cached.
    fixture.home.write("data/Quillmark", "a file where the settings folder belongs");
    send_usage(fixture.app, "active");
    EXPECT_TRUE(fixture.updates.server.requests().empty());
    EXPECT_FALSE(fixture.services().cached_installation_id.value.has_value());

    std::filesystem::remove(fixture.home / "data/Quillmark");
    send_usage(fixture.app, "active");
    ASSERT_EQ(fixture.updates.server.requests().size(), 1u);
    EXPECT_EQ(fixture.installation_id_file().size(), 36u);
}

TEST(Usage, KeepsTheIdentifierWhenTheServerIsDown)
{
    ServicesFixture fixture;
    // A 500 answer does not cost the identifier. After the server stops, the cache and the file
    // still hold the same value.
    fixture.updates.server.set_route("/api/usage", { .status = 500 });
    send_usage(fixture.app, "active");
    auto identifier = fixture.installation_id_file();
    fixture.updates.server.stop();
    send_usage(fixture.app, "active");
    EXPECT_EQ(fixture.services().cached_installation_id.value, identifier);
    EXPECT_EQ(fixture.installation_id_file(), identifier);
}

TEST(Usage, ReportsToAServerThatNeverAnswersHoldNoWorker)
{
    ServicesFixture fixture;
    fixture.updates.server.set_route("/api/usage", { .stall = true });
    // More reports than the run time can have workers, all waiting for their answers.
    auto const reports = std::thread::hardware_concurrency() + 1;
    for (unsigned i = 0; i < reports; ++i)
        report_usage(fixture.app, "capture");
    // All reports must be open on the server at the same time before the test goes on.
    ASSERT_EQ(fixture.updates.server.wait_for_requests(reports).size(), reports);

    // A task of the run time runs meanwhile, not only once a report has given up.
    auto seen = std::make_shared<std::promise<std::vector<test::ReceivedRequest>>>();
    auto future = seen->get_future();
    // This task must run within 60 seconds while every report request is still open. That shows
    // reports waiting for an answer do not occupy the run time's workers.
    fixture.app.runtime().spawn(
        [seen, &server = fixture.updates.server] { seen->set_value(server.requests()); });
    ASSERT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    for (auto const& request : future.get())
        EXPECT_TRUE(request.still_open) << "a report ended before the task could run";
}
