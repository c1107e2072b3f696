/*
 * Drives install_update after check_updates has found a release on the fixture's server. The
 * package is downloaded and its signature checked, then it is started with installer arguments
 * followed by the kept start arguments, and the program is asked to exit with code 0. Progress
 * arrives as update-progress events, which progress_of gathers. The package is a shell script from
 * recording_package, and the record it writes proves it ran. The tests also pin the order in which
 * the guards refuse, that update_installing is cleared after each failure, and that a failed
 * install can be repeated.
 */
#include "app/services/update_install.h"

#include "app/services/update_check.h"
#include "tests/support/shell_word.h"
#include "tests/support/wait_for_file.h"
#include "tests/unit/app/services/services_fixture.h"

using namespace quillmark::services;
using services_test::ServicesFixture;

namespace {

// A package script that records its arguments into the file record, padded to length bytes.
std::string recording_package(std::filesystem::path const& record, std::size_t length)
{
    auto part = test::shell_word(record.string() + ".part");
    // Arguments go to a .part file first and are then moved into place, so wait_for_file never
    // reads a record that is only half written.
    std::string script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + part + "\nmv " + part + " " +
                         test::shell_word(record.string()) + "\nexit 0\n#";
    // The closing # makes the padding a shell comment. Padding to at least length bytes splits the
    // download into several chunks, while a length of 0 leaves the script unpadded.
    script.resize(std::max(length, script.size()), 'x');
    return script;
}

// Keeps only the percent payloads of update-progress events, in the order they were emitted.
std::vector<unsigned> progress_of(std::vector<test::EmittedEvent> const& events)
{
    std::vector<unsigned> percents;
    for (auto const& event : events)
        if (event.event == "update-progress")
            percents.push_back(event.payload.get<unsigned>());
    return percents;
}

} // namespace

TEST(InstallUpdate, DownloadsVerifiesStartsThePackageAndEndsTheProgram)
{
    ServicesFixture fixture;
    auto record = fixture.home / "arguments";
    // A million-byte package arrives in enough chunks for several percents to be announced.
    fixture.updates.publish("2.2.0", recording_package(record, 1'000'000));
    ASSERT_TRUE(check_updates(fixture.app).has_value());

    auto answer = install_update(fixture.app);
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_TRUE(answer->is_null());
    // The four installer arguments come first, then the kept --tray start argument.
    EXPECT_EQ(test::wait_for_file(record), "/S\n/UPDATE\n/R\n/ARGS\n--tray\n");
    EXPECT_EQ(fixture.app.exit_codes(), std::vector<int> { 0 });
    // The program is ending: no capture and no second install may start meanwhile.
    EXPECT_TRUE(fixture.services().update_installing.is_set());
    answer = install_update(fixture.app);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), "Обновление уже устанавливается");

    // The last two events are both 100: one from the progress reaching 100, the other a final 100
    // sent after the download. Every earlier percent rises strictly, so none repeats.
    auto percents = progress_of(fixture.app.events());
    ASSERT_GE(percents.size(), 2u);
    EXPECT_EQ(percents[percents.size() - 1], 100u);
    EXPECT_EQ(percents[percents.size() - 2], 100u);
    for (std::size_t i = 1; i + 1 < percents.size(); ++i)
        EXPECT_LT(percents[i - 1], percents[i]) << "percents rise and each is sent once";
}

TEST(InstallUpdate, SendsOnlyTheFinal100WithoutAContentLength)
{
    ServicesFixture fixture;
    fixture.updates.publish("2.2.0", recording_package(fixture.home / "arguments", 300'000));
    ASSERT_TRUE(check_updates(fixture.app).has_value());
    auto package = fixture.updates.server.folder().read("package");
    // The same package is served in three 100,000-byte chunks with no Content-Length. The progress
    // then has nothing to divide by, so only the final 100 is sent.
    fixture.updates.server.set_route(
        "/package",
        { .body = package, .chunks = std::vector<std::size_t> { 100'000, 100'000, 100'000 } });
    ASSERT_TRUE(install_update(fixture.app).has_value());
    EXPECT_EQ(progress_of(fixture.app.events()), std::vector<unsigned> { 100 });
    // The package has written its record before the test's folder goes: nothing it writes later
    // stays behind.
    EXPECT_EQ(test::wait_for_file(fixture.home / "arguments"), "/S\n/UPDATE\n/R\n/ARGS\n--tray\n");
}

TEST(InstallUpdate, RefusesInTheGuardsOrder)
{
    ServicesFixture fixture;
    fixture.updates.publish("2.2.0", "package");

    // No update found yet: refused, and the flag is clear again.
    auto answer = install_update(fixture.app);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), "Сначала проверьте обновления");
    EXPECT_FALSE(fixture.services().update_installing.is_set());

    // Another install runs: refused, and the flag stays with it.
    fixture.services().update_installing.exchange(true);
    answer = install_update(fixture.app);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), "Обновление уже устанавливается");
    EXPECT_TRUE(fixture.services().update_installing.is_set());

    // A capture runs: refused first, no flag touched.
    fixture.state().capturing.exchange(true);
    answer = install_update(fixture.app);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), "Сначала завершите скриншот");
    EXPECT_TRUE(fixture.services().update_installing.is_set());
    // With the install flag cleared again, the capture guard still refuses first and leaves the
    // flag clear.
    fixture.services().update_installing.exchange(false);
    answer = install_update(fixture.app);
    EXPECT_EQ(answer.error(), "Сначала завершите скриншот");
    EXPECT_FALSE(fixture.services().update_installing.is_set());
    // No refusal lets a request reach the server.
    EXPECT_TRUE(fixture.updates.server.requests().empty());
}

TEST(InstallUpdate, StartsNothingWhenTheSignatureDoesNotMatch)
{
    ServicesFixture fixture;
    auto record = fixture.home / "arguments";
    fixture.updates.publish("2.2.0", recording_package(record, 0));
    ASSERT_TRUE(check_updates(fixture.app).has_value());
    // One extra newline makes the served package differ from the one the signature was published
    // for.
    fixture.updates.server.set_route("/package", { .body = recording_package(record, 0) + "\n" });

    auto answer = install_update(fixture.app);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(),
              "Не удалось установить обновление: The signature does not match the data.");
    EXPECT_FALSE(fixture.services().update_installing.is_set());
    EXPECT_TRUE(fixture.app.exit_codes().empty());
    // No file with the updater- prefix may be left in the fixture's home folder after the package
    // is refused.
    for (auto const& entry : std::filesystem::directory_iterator(fixture.home.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("updater-"))
            << "a package was written: " << entry.path();
    // The found update stays and can be tried again.
    EXPECT_TRUE(fixture.services().found_update.copy().has_value());
}

TEST(InstallUpdate, NamesAFailedDownloadAndLetsCapturesStartAgain)
{
    ServicesFixture fixture;
    fixture.updates.publish("2.2.0", "package");
    ASSERT_TRUE(check_updates(fixture.app).has_value());
    struct Case {
        char const* name;
        test::Route route;
        std::string error;
    };
    // 536870912 bytes is 512 MiB. The announced 600000000 exceeds it, so the download is refused
    // on the announced length although the body is tiny.
    Case const cases[] = {
        { "an error status", { .status = 404 }, "Download request failed with status: 404" },
        { "a package announced larger than 512 MiB",
          { .body = "package", .content_length = "600000000" },
          "The update package is larger than 536870912 bytes." },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.updates.server.set_route("/package", c.route);
        auto answer = install_update(fixture.app);
        ASSERT_FALSE(answer.has_value());
        // Each failed download puts the localized prefix before the downloader's text, and leaves
        // update_installing clear so captures may start again.
        EXPECT_EQ(answer.error(), "Не удалось установить обновление: " + c.error);
        EXPECT_FALSE(fixture.services().update_installing.is_set());
    }
}

TEST(InstallUpdate, CanBeTriedAgainAfterAFailure)
{
    ServicesFixture fixture;
    auto record = fixture.home / "arguments";
    auto package = recording_package(record, 0);
    fixture.updates.publish("2.2.0", package);
    ASSERT_TRUE(check_updates(fixture.app).has_value());
    // A 503 makes the first install fail. The found release stays, so the second try with the real
    // package succeeds without a new check.
    fixture.updates.server.set_route("/package", { .status = 503 });
    ASSERT_FALSE(install_update(fixture.app).has_value());

    fixture.updates.server.set_route("/package", { .body = package });
    auto answer = install_update(fixture.app);
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(test::wait_for_file(record), "/S\n/UPDATE\n/R\n/ARGS\n--tray\n");
}
