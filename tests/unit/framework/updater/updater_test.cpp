/*
 * Tests the update flow against a local https server. Updater::build validates options, and check
 * fetches and reads the manifest, returning a Release only when its version is above the program's
 * own. download_release fetches the package while reporting progress, verify_release checks it
 * against the manifest signature, and install_release starts it. The UpdateServer fixture
 * publishes signed releases and records each request, so tests assert both on results and on what
 * was sent. Routes are replaced per case to imitate failing, slow, huge or redirecting servers.
 */
#include "framework/updater/updater.h"

#include "framework/updater/install.h"
#include "tests/support/release_publisher.h"
#include "tests/support/scoped_env.h"
#include "tests/support/shell_word.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_for_file.h"

#include <gtest/gtest.h>

using namespace framework::updater;

namespace {

// The test's update server, and an updater that asks it.
struct UpdateServer : test::ReleasePublisher {
    // Builds valid options aimed at the fixture's manifest, and each test changes one field from
    // here. Trusting the server's own CA file is what lets the https requests succeed. The default
    // own version 2.1.0 is what the tests' expectations assume.
    UpdaterOptions options(std::string own_version = "2.1.0") const
    {
        return UpdaterOptions {
            .config = { .endpoints = { manifest_url() },
                        .pubkey = key.public_key_base64(),
                        .install_mode = InstallMode::Quiet,
                        .ca_file = server.ca_file() },
            .headers = {},
            .start_arguments = { "--tray" },
            .own_version = std::move(own_version),
            .check_timeout = std::chrono::seconds(20),
        };
    }
    // A failed build is recorded through EXPECT, and the value is then taken without a further
    // check, so a bad configuration stops the test here.
    Updater updater(std::string own_version = "2.1.0") const
    {
        auto built = Updater::build(options(std::move(own_version)));
        EXPECT_TRUE(built.has_value()) << built.error();
        return std::move(built).value();
    }
    // Publishes a release with the given version and returns what check finds, or a default
    // Release after recording a failure. Download tests thus start from the Release a real check
    // produces.
    Release found_release(std::string const& version = "2.2.0")
    {
        publish(version, "package bytes");
        auto found = updater().check();
        EXPECT_TRUE(found.has_value()) << found.error();
        EXPECT_TRUE(found.value_or(std::nullopt).has_value());
        return found.value_or(std::nullopt).value_or(Release {});
    }
};

// Views the string's bytes without copying, so the string must outlive the span.
std::span<std::uint8_t const> bytes_of(std::string const& text)
{
    return { reinterpret_cast<std::uint8_t const*>(text.data()), text.size() };
}

} // namespace

TEST(Updater, RefusesToBuildFromABadConfiguration)
{
    UpdateServer fixture;
    struct Case {
        std::string name;
        void (*change)(UpdaterOptions&);
        std::string error;
    };
    // Each case breaks one option. The version error is parse_semver's message itself, with no
    // updater prefix.
    Case const cases[] = {
        { "no endpoints", [](UpdaterOptions& o) { o.config.endpoints.clear(); },
          "Updater does not have any endpoints set." },
        { "http endpoint",
          [](UpdaterOptions& o) { o.config.endpoints = { "http://127.0.0.1/latest.json" }; },
          "Updater endpoint is not an https address: http://127.0.0.1/latest.json" },
        { "bad key", [](UpdaterOptions& o) { o.config.pubkey = "non-sense!"; },
          "The updater public key is not valid: The public key is not valid base64." },
        { "bad version", [](UpdaterOptions& o) { o.own_version = "2.1"; },
          "Invalid semantic version \"2.1\": expected major.minor.patch" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto options = fixture.options();
        c.change(options);
        auto built = Updater::build(options);
        ASSERT_FALSE(built.has_value());
        EXPECT_EQ(built.error(), c.error);
    }
}

TEST(Updater, OffersOnlyVersionsAboveItsOwn)
{
    UpdateServer fixture;
    struct Case {
        std::string offered;
        bool is_update;
    };
    // 2.1.0+7 counts as newer than 2.1.0, so equal precedence is decided by build metadata as
    // compare_versions does. 2.1.0-beta.1 is a prerelease of the own version and ranks below it.
    Case const cases[] = {
        { "2.2.0", true },        { "3.0.0", true },   { "2.1.1", true },
        { "2.2.0-beta.1", true }, { "2.1.0+7", true }, { "2.1.0", false },
        { "2.0.9", false },       { "1.9.0", false },  { "2.1.0-beta.1", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.offered);
        // Each case republishes over the previous manifest on the same fixture.
        fixture.publish(c.offered, "package");
        auto found = fixture.updater("2.1.0").check();
        ASSERT_TRUE(found.has_value()) << found.error();
        ASSERT_EQ(found->has_value(), c.is_update);
        if (c.is_update) {
            EXPECT_EQ((*found)->version, c.offered);
        }
    }
}

TEST(Updater, CarriesWhatTheDownloadAndInstallNeed)
{
    UpdateServer fixture;
    // publish returns the signature text it put in the manifest, which the Release must carry
    // unchanged.
    auto signature = fixture.publish("2.2.0", "package");
    auto found = fixture.updater().check();
    ASSERT_TRUE(found.has_value()) << found.error();
    ASSERT_TRUE(found->has_value());
    auto const& release = **found;
    EXPECT_EQ(release.version, "2.2.0");
    // The Release also copies the own version, start arguments, install mode and CA file from the
    // options, so download and install take only the Release.
    EXPECT_EQ(release.current_version, "2.1.0");
    EXPECT_EQ(release.notes, "Заметки");
    EXPECT_EQ(release.pub_date, "2026-03-01T10:00:00Z");
    EXPECT_EQ(release.download_url, fixture.server.url("/package"));
    EXPECT_EQ(release.signature, signature);
    EXPECT_EQ(release.start_arguments, std::vector<std::string> { "--tray" });
    EXPECT_EQ(release.install_mode, InstallMode::Quiet);
    EXPECT_EQ(release.ca_file, fixture.server.ca_file());
}

TEST(Updater, AsksForJsonWithItsHeaders)
{
    UpdateServer fixture;
    fixture.publish("2.2.0", "package");
    auto options = fixture.options();
    options.headers = { { "X-Channel", "stable" } };
    ASSERT_TRUE(Updater::build(options)->check().has_value());
    auto requests = fixture.server.requests();
    // Exactly one request shows that a successful check makes a single call to the first endpoint.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/updates/latest.json");
    EXPECT_EQ(requests[0].header("Accept"), "application/json");
    EXPECT_EQ(requests[0].header("X-Channel"), "stable");
    EXPECT_EQ(requests[0].header("User-Agent"), "updater/2.1.0");
}

TEST(Updater, TakesTheGeneralPlatformEntryWhenTheKindIsMissing)
{
    UpdateServer fixture;
    // Publishes only under the general key, so check must fall back from "linux-x86_64-run".
    fixture.publish("2.2.0", "package", "Заметки", "linux-x86_64");
    auto found = fixture.updater().check();
    ASSERT_TRUE(found.has_value()) << found.error();
    EXPECT_TRUE(found->has_value());
}

TEST(Updater, FillsThePlaceholdersOfAnEndpoint)
{
    UpdateServer fixture;
    fixture.publish("2.2.0", "package");
    auto options = fixture.options();
    // The braces of current_version are percent-encoded yet still filled, so both raw and encoded
    // placeholders are replaced. Target, arch, version and bundle type become linux, x86_64, 2.1.0
    // and run.
    options.config.endpoints = { fixture.server.url(
        "/u/{{target}}/{{arch}}/%7B%7Bcurrent_version%7D%7D/{{bundle_type}}") };
    (void)Updater::build(options)->check();
    auto requests = fixture.server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/u/linux/x86_64/2.1.0/run");
}

TEST(Updater, TriesTheNextEndpointWhenOneFails)
{
    UpdateServer fixture;
    fixture.publish("2.2.0", "package");
    auto options = fixture.options();
    // The first address has no route and fails, so finding the release proves check moved on to
    // the second endpoint.
    options.config.endpoints = { fixture.server.url("/missing.json"),
                                 fixture.server.url("/updates/latest.json") };
    auto found = Updater::build(options)->check();
    ASSERT_TRUE(found.has_value()) << found.error();
    EXPECT_TRUE(found->has_value());
}

TEST(Updater, NamesTheFaultOfAFailedCheck)
{
    UpdateServer fixture;
    std::string const valid =
        R"({"version":"2.2.0","platforms":{"linux-x86_64":{"url":"https://h/p","signature":"s"}}})";
    struct Case {
        std::string name;
        test::Route route;
        std::string error;
    };
    // A 404 carrying a valid manifest still fails, so the status decides before the body is read.
    // The huge bodies send 40 × 64 KiB = 2,621,440 bytes, above the 1,048,576-byte limit, once
    // with a length and once chunked, so the limit holds however the body is framed.
    Case const cases[] = {
        { "error status",
          { .status = 404, .body = valid },
          "Update check request failed with status: 404" },
        { "server error", { .status = 503 }, "Update check request failed with status: 503" },
        { "malformed JSON",
          { .body = "{\"version\": \"2.2.0\", " },
          "The release manifest is not valid JSON." },
        { "no platforms",
          { .body = R"({"version":"2.2.0"})" },
          "The release manifest has no \"platforms\" object." },
        { "other platforms",
          { .body =
                R"({"version":"2.2.0","platforms":{"windows-x86_64-nsis":{"url":"https://h","signature":"s"}}})" },
          "The release manifest has no platform entry for any of \"linux-x86_64-run\", "
          "\"linux-x86_64\"." },
        { "huge body",
          { .body = std::string(64 * 1024, ' '), .repeat = 40 },
          "The release manifest is larger than 1048576 bytes." },
        { "huge chunked body",
          { .body = std::string(64 * 1024, ' '),
            .repeat = 40,
            .chunks = std::vector<std::size_t>(40, 64 * 1024) },
          "The release manifest is larger than 1048576 bytes." },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the route for each case and builds a fresh updater, so one case leaves nothing
        // behind for the next.
        fixture.server.set_route("/updates/latest.json", c.route);
        auto found = fixture.updater().check();
        ASSERT_FALSE(found.has_value());
        EXPECT_EQ(found.error(), c.error);
    }
}

TEST(Updater, GivesUpOnASlowServerAfterTheCheckTimeout)
{
    UpdateServer fixture;
    fixture.server.set_route("/updates/latest.json", { .stall = true });
    auto options = fixture.options();
    // The route never answers, so a short timeout keeps the test fast.
    options.check_timeout = std::chrono::milliseconds(300);
    auto found = Updater::build(options)->check();
    ASSERT_FALSE(found.has_value());
    EXPECT_TRUE(found.error().starts_with("Request to " +
                                          fixture.server.url("/updates/latest.json") + " failed: "))
        << found.error();
    EXPECT_NE(found.error().find("timed out"), std::string::npos) << found.error();
}

TEST(Updater, FollowsRedirectsToHttpsOnly)
{
    UpdateServer fixture;
    fixture.publish("2.2.0", "package");
    // This http address appears only in a Location header, and the error must quote it in full
    // after the original address.
    std::string const http_target = "http://127.0.0.1:1/updates/latest.json";
    fixture.server.set_route(
        "/to-https", { .status = 302,
                       .headers = { { "Location", fixture.server.url("/updates/latest.json") } } });
    fixture.server.set_route("/to-http",
                             { .status = 302, .headers = { { "Location", http_target } } });

    auto options = fixture.options();
    options.config.endpoints = { fixture.server.url("/to-https") };
    auto found = Updater::build(options)->check();
    ASSERT_TRUE(found.has_value()) << found.error();
    EXPECT_TRUE(found->has_value());

    // The same options are reused with only the endpoint changed, so the refusal comes from the
    // redirect target and not the configuration.
    options.config.endpoints = { fixture.server.url("/to-http") };
    found = Updater::build(options)->check();
    ASSERT_FALSE(found.has_value());
    EXPECT_EQ(found.error(),
              "Request to " + fixture.server.url("/to-http") +
                  " failed: it was redirected to an address that is not https: " + http_target);
}

TEST(Updater, TrustsOnlyItsTrustStore)
{
    UpdateServer fixture;
    fixture.publish("2.2.0", "package");
    auto options = fixture.options();
    options.config.ca_file.reset(); // the system store does not know the test CA
    auto found = Updater::build(options)->check();
    ASSERT_FALSE(found.has_value());
    EXPECT_TRUE(found.error().starts_with("Request to " +
                                          fixture.server.url("/updates/latest.json") + " failed: "))
        << found.error();
    EXPECT_NE(found.error().find("certificate"), std::string::npos) << found.error();
}

TEST(Updater, DownloadsThePackageWithItsLength)
{
    UpdateServer fixture;
    auto release = fixture.found_release();
    // A varying pattern, the low byte of i × 7, makes a misplaced chunk show in the final
    // comparison, which a constant fill would hide.
    std::string package(1'000'000, '\0');
    for (std::size_t i = 0; i < package.size(); ++i)
        package[i] = static_cast<char>(i * 7);

    struct Case {
        std::string name;
        std::optional<std::vector<std::size_t>> chunks;
        std::optional<std::string> content_length; // the header's text
        std::optional<std::uint64_t> announced;    // what the callback is told
    };
    // content_length overrides the header text, and announced is what the callback must receive. A
    // valid number is passed on even when wrong, as with 0 or 600000 against 1,000,000 chunked
    // bytes. A leading plus is accepted, while "1e6" is not read as a number, so the callback gets
    // none.
    Case const cases[] = {
        { "known length", std::nullopt, std::nullopt, 1'000'000 },
        { "chunked without a length", std::vector<std::size_t> { 300'000, 300'000, 400'000 },
          std::nullopt, std::nullopt },
        { "chunked under a zero length", std::vector<std::size_t> { 300'000, 300'000, 400'000 },
          "0", 0 },
        { "chunked beyond its length", std::vector<std::size_t> { 300'000, 300'000, 400'000 },
          "600000", 600'000 },
        { "a length with a plus sign", std::vector<std::size_t> { 1'000'000 }, "+1000000",
          1'000'000 },
        { "a length that is no number", std::vector<std::size_t> { 1'000'000 }, "1e6",
          std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.server.set_route(
            "/package",
            { .body = package, .chunks = c.chunks, .content_length = c.content_length });
        std::uint64_t received = 0;
        std::size_t calls = 0;
        auto downloaded = download_release(
            release, [&](std::size_t length, std::optional<std::uint64_t> content_length) {
                received += length;
                ++calls;
                EXPECT_EQ(content_length, c.announced);
            });
        ASSERT_TRUE(downloaded.has_value()) << downloaded.error();
        EXPECT_EQ(received, package.size());
        // More than one call, even when the server sends one chunk of 1,000,000 bytes, shows that
        // progress is reported as data arrives rather than once at the end.
        EXPECT_GT(calls, 1u);
        EXPECT_EQ(std::string(downloaded->begin(), downloaded->end()), package);
    }
}

TEST(Updater, GivesUpADownloadThatStalls)
{
    UpdateServer fixture;
    auto release = fixture.found_release();
    // Shortens the stall limit to one second, which the expected error text names.
    release.download_stall_limit = std::chrono::seconds(1);
    struct Case {
        char const* name;
        test::Route route;
    };
    // The second case announces 200000 bytes, sends 100000 and then goes silent, so the limit must
    // also apply in the middle of a body, not only before the first byte.
    Case const cases[] = {
        { "no answer at all", { .stall = true } },
        { "a body that stops halfway",
          { .body = std::string(100'000, 'p'),
            .content_length = "200000",
            .stall_after_body = true } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.server.set_route("/package", c.route);
        auto downloaded =
            download_release(release, [](std::size_t, std::optional<std::uint64_t>) {});
        ASSERT_FALSE(downloaded.has_value());
        EXPECT_EQ(downloaded.error(), "Request to " + fixture.server.url("/package") +
                                          " failed: no data arrived for 1 s");
    }
}

TEST(Updater, RefusesAPackageLargerThan512MiBWithoutReadingItWhole)
{
    UpdateServer fixture;
    auto release = fixture.found_release();
    struct Case {
        char const* name;
        test::Route route;
    };
    // 536870913 is one byte above the 536870912 limit and must be refused from the header alone,
    // since only the 7 bytes of "package" follow. The second case streams 513 × 1 MiB with no
    // length, so the limit must be enforced while reading.
    Case const cases[] = {
        { "announced by its length", { .body = "package", .content_length = "536870913" } },
        { "sent without a length",
          { .body = std::string(1024 * 1024, 'p'), .repeat = 513, .without_length = true } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.server.set_route("/package", c.route);
        std::uint64_t received = 0;
        auto downloaded = download_release(
            release, [&](std::size_t length, std::optional<std::uint64_t>) { received += length; });
        ASSERT_FALSE(downloaded.has_value());
        EXPECT_EQ(downloaded.error(), "The update package is larger than 536870912 bytes.");
        // The callback total must stay within max_package_length, so the download stops at the
        // limit rather than reading the whole body first.
        EXPECT_LE(received, max_package_length);
    }
}

TEST(Updater, AsksForThePackageAsOctetStream)
{
    UpdateServer fixture;
    auto release = fixture.found_release();
    ASSERT_TRUE(
        download_release(release, [](std::size_t, std::optional<std::uint64_t>) {}).has_value());
    // A caller header named "accept" in lower case replaces the default octet-stream value.
    release.headers = { { "accept", "application/x-custom" } };
    ASSERT_TRUE(
        download_release(release, [](std::size_t, std::optional<std::uint64_t>) {}).has_value());
    auto requests = fixture.server.requests();
    // Three requests: the manifest check inside found_release, then the two downloads.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].path, "/package");
    EXPECT_EQ(requests[1].header("Accept"), "application/octet-stream");
    EXPECT_EQ(requests[2].header("Accept"), "application/x-custom");
}

TEST(Updater, FailsADownloadWithAnErrorStatusWithoutReportingItsBody)
{
    UpdateServer fixture;
    auto release = fixture.found_release();
    // The error page has a body, yet the callback must never run, so an error status is rejected
    // before any body counts as progress.
    fixture.server.set_route("/package", { .status = 404, .body = "not here" });
    std::size_t calls = 0;
    auto downloaded =
        download_release(release, [&](std::size_t, std::optional<std::uint64_t>) { ++calls; });
    ASSERT_FALSE(downloaded.has_value());
    EXPECT_EQ(downloaded.error(), "Download request failed with status: 404");
    EXPECT_EQ(calls, 0u);
}

TEST(Updater, RefusesADownloadAddressThatIsNotHttps)
{
    UpdateServer fixture;
    auto release = fixture.found_release();
    // The expected error names the scheme rule rather than a connection failure.
    release.download_url = "http://127.0.0.1:1/package";
    auto downloaded = download_release(release, [](std::size_t, std::optional<std::uint64_t>) {});
    ASSERT_FALSE(downloaded.has_value());
    EXPECT_EQ(downloaded.error(),
              "Request to http://127.0.0.1:1/package failed: only https addresses are allowed");
}

TEST(Updater, VerifiesThePackageAgainstItsSignature)
{
    UpdateServer fixture;
    test::MinisignKey other(fixture.server.folder() / "other", "other");
    std::string const package = "#!/bin/sh\nexit 0\n";
    struct Case {
        std::string name;
        test::SignatureKind kind;
        std::string served;                     // the package the download gets
        test::MinisignKey const* signer;        // null: the release key
        std::optional<std::string> error_start; // none: valid
    };
    // Prehashed and legacy are the two signature kinds the publisher makes, and each must verify.
    // The tampered cases serve bytes other than those signed, one by appending a space. The
    // other-key case is signed by a second key, and its error starts with the key id message.
    Case const cases[] = {
        { "prehashed", test::SignatureKind::Prehashed, package, nullptr, std::nullopt },
        { "legacy", test::SignatureKind::Legacy, package, nullptr, std::nullopt },
        { "tampered", test::SignatureKind::Prehashed, package + " ", nullptr,
          "The signature does not match the data." },
        { "tampered legacy", test::SignatureKind::Legacy, "#!/bin/sh\nexit 1\n", nullptr,
          "The signature does not match the data." },
        { "other key", test::SignatureKind::Prehashed, package, &other,
          "The signature was made with key id " },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Publishing afresh each case also restores the manifest route that an other-key case
        // replaced.
        fixture.publish("2.2.0", package, "Заметки", "linux-x86_64-run", c.kind);
        if (c.signer != nullptr) {
            // Re-signs the published package file with the other key and serves a manifest
            // carrying that signature under the general key, so check still finds a release.
            auto signature = c.signer->sign(fixture.server.folder() / "package", c.kind);
            nlohmann::json manifest { { "version", "2.2.0" },
                                      { "platforms",
                                        { { "linux-x86_64",
                                            { { "url", fixture.server.url("/package") },
                                              { "signature", signature } } } } } };
            fixture.server.set_route("/updates/latest.json", { .body = manifest.dump() });
        }
        fixture.server.set_route("/package", { .body = c.served });
        auto release = fixture.updater().check()->value();
        auto downloaded =
            download_release(release, [](std::size_t, std::optional<std::uint64_t>) {});
        // The download succeeds in every case; only verify_release tells them apart.
        ASSERT_TRUE(downloaded.has_value()) << downloaded.error();
        auto verified = verify_release(release, *downloaded);
        if (!c.error_start) {
            EXPECT_TRUE(verified.has_value()) << verified.error();
            continue;
        }
        ASSERT_FALSE(verified.has_value());
        EXPECT_TRUE(verified.error().starts_with(*c.error_start)) << verified.error();
    }
}

TEST(Updater, RefusesAMalformedSignatureText)
{
    UpdateServer fixture;
    auto release = fixture.found_release();
    // "%%%" is not base64, so verification fails with a decoding error rather than a data
    // mismatch.
    release.signature = "%%%";
    auto verified = verify_release(release, bytes_of("package bytes"));
    ASSERT_FALSE(verified.has_value());
    EXPECT_EQ(verified.error(), "The signature is not valid base64.");
}

TEST(Updater, StartsAVerifiedDownloadedPackageWithTheProgramsArguments)
{
    UpdateServer fixture;
    test::TempDir temporary;
    test::ScopedEnv env;
    // Points TMPDIR at a folder this test owns while env is in scope.
    env.set("TMPDIR", temporary.path().string());
    auto record = temporary / "arguments";
    // The package is a shell script that writes its arguments one per line to a .part file and
    // then renames it, so the record appears only once complete. shell_word quotes both paths.
    auto part = test::shell_word(record.string() + ".part");
    fixture.publish("2.2.0", "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + part + "\nmv " + part + " " +
                                 test::shell_word(record.string()) + "\n");

    auto release = fixture.updater().check()->value();
    auto package = download_release(release, [](std::size_t, std::optional<std::uint64_t>) {});
    ASSERT_TRUE(package.has_value()) << package.error();
    ASSERT_TRUE(verify_release(release, *package).has_value());
    auto installed = install_release(release, *package);
    ASSERT_TRUE(installed.has_value()) << installed.error();

    // wait_for_file waits for the script to write its record. The expected text shows the
    // installer flags /S, /UPDATE, /R and /ARGS, followed by the program's start argument.
    EXPECT_EQ(test::wait_for_file(record), "/S\n/UPDATE\n/R\n/ARGS\n--tray\n");
}
