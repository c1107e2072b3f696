/*
 * Tests read_release_manifest, which turns manifest JSON text and an ordered list of platform keys
 * into one release. That release holds a version, optional notes and date, the chosen platform
 * key, and that entry's url and signature. Every test passes the same two keys, so
 * "linux-x86_64-run" is preferred and "linux-x86_64" is the fallback. The failure cases pin the
 * exact error text of each check, and the version error embeds parse_semver's own message.
 */
#include "framework/updater/release_manifest.h"

#include <gtest/gtest.h>

using namespace framework::updater;

// Order matters here: the reader takes the first key of this list that the manifest has, not the
// first entry the manifest happens to list.
static std::vector<std::string> const keys { "linux-x86_64-run", "linux-x86_64" };

TEST(ReleaseManifest, ReadsEveryField)
{
    // The version keeps its prerelease and build parts when written back, and non-ASCII notes come
    // back unchanged.
    auto manifest = read_release_manifest(
        R"({"version":"2.2.0-beta.1+7","notes":"Новое","pub_date":"2026-01-02T03:04:05Z",
        "platforms":{"linux-x86_64-run":{"url":"https://host/p","signature":"c2ln"}}})",
        keys);
    ASSERT_TRUE(manifest.has_value()) << manifest.error();
    EXPECT_EQ(semver_text(manifest->version), "2.2.0-beta.1+7");
    EXPECT_EQ(manifest->notes, "Новое");
    EXPECT_EQ(manifest->pub_date, "2026-01-02T03:04:05Z");
    EXPECT_EQ(manifest->platform_key, "linux-x86_64-run");
    EXPECT_EQ(manifest->url, "https://host/p");
    EXPECT_EQ(manifest->signature, "c2ln");
}

TEST(ReleaseManifest, TakesTheFirstPlatformKeyPresent)
{
    struct Case {
        std::string platforms;
        std::string key;
    };
    // The second case lists the fallback key before the preferred one in the JSON, yet the
    // preferred key wins, so the choice follows the key list's order and not the document's.
    Case const cases[] = {
        { R"({"linux-x86_64":{"url":"https://b","signature":"s"}})", "linux-x86_64" },
        { R"({"linux-x86_64":{"url":"https://b","signature":"s"},"linux-x86_64-run":{"url":"https://a","signature":"s"}})",
          "linux-x86_64-run" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.platforms);
        auto manifest =
            read_release_manifest(R"({"version":"1.0.0","platforms":)" + c.platforms + "}", keys);
        ASSERT_TRUE(manifest.has_value()) << manifest.error();
        EXPECT_EQ(manifest->platform_key, c.key);
    }
}

TEST(ReleaseManifest, LeavesMissingOrNullOptionalTextsAbsent)
{
    // An explicit null for notes and an absent pub_date both give an empty optional rather than an
    // error, while a non-text value such as 5 is refused in the next test.
    auto manifest = read_release_manifest(
        R"({"version":"1.0.0","notes":null,"platforms":{"linux-x86_64":{"url":"https://b","signature":"s"}}})",
        keys);
    ASSERT_TRUE(manifest.has_value()) << manifest.error();
    EXPECT_FALSE(manifest->notes.has_value());
    EXPECT_FALSE(manifest->pub_date.has_value());
}

TEST(ReleaseManifest, NamesTheFault)
{
    std::string const entry = R"({"linux-x86_64":{"url":"https://b","signature":"s"}})";
    struct Case {
        std::string text;
        std::string error;
    };
    // Each case breaks one rule of an otherwise readable manifest, and a non-string version fails
    // with the same message as a missing one. The bad-version case shows the parse_semver message
    // appended after a colon. The last case has no platforms at all but still reports invalid
    // JSON, so the text fails to parse before any field is looked at.
    Case const cases[] = {
        { "", "The release manifest is not valid JSON." },
        { "{\"version\":", "The release manifest is not valid JSON." },
        { "[1]", "The release manifest is not a JSON object." },
        { R"({"platforms":)" + entry + "}", "The release manifest has no \"version\" text." },
        { R"({"version":2,"platforms":)" + entry + "}",
          "The release manifest has no \"version\" text." },
        { R"({"version":"v2.0.0","platforms":)" + entry + "}",
          "The release manifest's version is not valid: Invalid semantic version \"v2.0.0\": major "
          "is not a number" },
        { R"({"version":"1.0.0","notes":5,"platforms":)" + entry + "}",
          "The release manifest's \"notes\" is not a text." },
        { R"({"version":"1.0.0","pub_date":{},"platforms":)" + entry + "}",
          "The release manifest's \"pub_date\" is not a text." },
        { R"({"version":"1.0.0"})", "The release manifest has no \"platforms\" object." },
        { R"({"version":"1.0.0","platforms":[]})",
          "The release manifest has no \"platforms\" object." },
        { R"({"version":"1.0.0","platforms":{"windows-x86_64":{"url":"https://b","signature":"s"}}})",
          "The release manifest has no platform entry for any of \"linux-x86_64-run\", "
          "\"linux-x86_64\"." },
        { R"({"version":"1.0.0","platforms":{"linux-x86_64":"x"}})",
          "The release manifest's platform entry \"linux-x86_64\" is not a JSON object." },
        { R"({"version":"1.0.0","platforms":{"linux-x86_64":{"signature":"s"}}})",
          "The release manifest's platform entry \"linux-x86_64\" has no \"url\" text." },
        { R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"https://b"}}})",
          "The release manifest's platform entry \"linux-x86_64\" has no \"signature\" text." },
        { "{\"version\":\"1.0.0\",\"notes\":\"\xff\"}", "The release manifest is not valid JSON." },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        auto manifest = read_release_manifest(c.text, keys);
        ASSERT_FALSE(manifest.has_value());
        EXPECT_EQ(manifest.error(), c.error);
    }
}

TEST(ReleaseManifest, SurvivesDeepNesting)
{
    // 100000 opening brackets and as many closing ones sit under the unused key "x". The expected
    // error comes from the platform lookup on the empty platforms object, so the reader must get
    // through the nesting without failing or crashing and reach its field checks.
    std::string deep = R"({"version":"1.0.0","platforms":{},"x":)" + std::string(100000, '[') +
                       std::string(100000, ']') + "}";
    auto manifest = read_release_manifest(deep, keys);
    ASSERT_FALSE(manifest.has_value());
    EXPECT_EQ(manifest.error(), "The release manifest has no platform entry for any of "
                                "\"linux-x86_64-run\", \"linux-x86_64\".");
}
