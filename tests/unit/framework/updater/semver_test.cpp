/*
 * Tests parse_semver, semver_text and the two comparisons on semantic version texts. Round trips
 * show that accepted texts print back exactly, and refusals show the error always opens with the
 * quoted input. compare_precedence ignores build metadata, while compare_versions orders by
 * precedence first and then breaks ties on build metadata.
 */
#include "framework/updater/semver.h"

#include <gtest/gtest.h>

using namespace framework::updater;

// Records a failure when the text does not parse but still returns a default SemVer, so the
// calling test keeps running and reports every bad case.
static SemVer parsed(std::string_view text)
{
    auto version = parse_semver(text);
    EXPECT_TRUE(version.has_value()) << version.error();
    return version.value_or(SemVer {});
}

TEST(SemVer, ReadsAndWritesCanonicalTexts)
{
    // "1.0.0+001" passes while "1.2.3-01" is refused below, so leading zeros are allowed in build
    // identifiers but not in numeric prerelease ones. 18446744073709551615, which is 2^64 − 1, is
    // accepted as major, and the next value up is refused.
    for (std::string_view text :
         { "0.0.0", "2.1.0", "10.20.30", "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-0.3.7",
           "1.0.0-x.7.z.92", "1.0.0-x-y-z.--", "1.0.0+20130313144700", "1.0.0-beta+exp.sha.5114f85",
           "1.0.0+21AF26D3----117B344092BD", "18446744073709551615.0.0", "1.0.0+001" }) {
        SCOPED_TRACE(text);
        EXPECT_EQ(semver_text(parsed(text)), text);
    }
}

TEST(SemVer, RefusesWhatTheGrammarDoesNot)
{
    for (std::string_view text :
         { "",          "1",         "1.2",      "1.2.3.4",    "01.2.3",
           "1.02.3",    "1.2.03",    "v1.2.3",   " 1.2.3",     "1.2.3 ",
           "1.2.3-",    "1.2.3+",    "1.2.3-01", "1.2.3-a..b", "1.2.3+a..b",
           "1.2.3-a_b", "1.2.3+a+b", "-1.2.3",   "1.2.-3",     "18446744073709551616.0.0",
           "1.2.3-é" }) {
        SCOPED_TRACE(text);
        auto version = parse_semver(text);
        ASSERT_FALSE(version.has_value());
        EXPECT_TRUE(
            version.error().starts_with("Invalid semantic version \"" + std::string(text) + "\": "))
            << version.error();
    }
}

TEST(SemVer, OrdersByPrecedence)
{
    // Each ranks below the next.
    std::string_view const ascending[] = { "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                                           "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
                                           "1.0.0-rc.1",  "1.0.0",         "1.0.1",
                                           "1.1.0",       "2.0.0",         "2.1.0-beta.1",
                                           "2.1.0",       "2.2.0-beta.1",  "2.2.0",
                                           "10.0.0" };
    // Compares each neighbouring pair both ways, with compare_precedence taking the lower first
    // and compare_versions the higher first, so both functions must agree on this ordering.
    for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
        SCOPED_TRACE(std::string(ascending[i]) + " < " + std::string(ascending[i + 1]));
        EXPECT_TRUE(compare_precedence(parsed(ascending[i]), parsed(ascending[i + 1])) < 0);
        EXPECT_TRUE(compare_versions(parsed(ascending[i + 1]), parsed(ascending[i])) > 0);
    }
}

TEST(SemVer, IgnoresBuildMetadataForPrecedenceOnly)
{
    EXPECT_TRUE(compare_precedence(parsed("1.0.0+a"), parsed("1.0.0+b")) == 0);
    EXPECT_TRUE(compare_precedence(parsed("1.0.0"), parsed("1.0.0+b")) == 0);

    struct Case {
        std::string_view lower, higher;
    };
    // These pin the build tie-break. No build ranks below any build, and numeric identifiers
    // compare by value, so 9 < 10. Equal numbers such as 1 and 01 are still told apart, with 01
    // higher, and numbers rank below letters. A longer list wins over its own prefix, and
    // precedence decides before build, so rc.1+zzz stays below a release.
    constexpr Case cases[] = {
        { "1.0.0", "1.0.0+0" },          { "1.0.0+a", "1.0.0+b" },  { "1.0.0+9", "1.0.0+10" },
        { "1.0.0+1", "1.0.0+01" },       { "1.0.0+99", "1.0.0+a" }, { "1.0.0+a", "1.0.0+a.1" },
        { "1.0.0-rc.1+zzz", "1.0.0+a" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.lower) + " < " + std::string(c.higher));
        EXPECT_TRUE(compare_versions(parsed(c.lower), parsed(c.higher)) < 0);
        EXPECT_TRUE(compare_versions(parsed(c.higher), parsed(c.lower)) > 0);
    }
    EXPECT_TRUE(compare_versions(parsed("1.0.0+a.1"), parsed("1.0.0+a.1")) == 0);
}
