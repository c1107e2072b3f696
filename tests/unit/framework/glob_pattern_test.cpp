/*
 * Tests GlobPattern::parse and matches on window labels and URLs. In a pattern, * spans any run
 * including none, ? spans one character, and brackets form a class with ranges and ! negation.
 * Matching is case-sensitive and covers the whole text, and text() returns the pattern as written.
 */
#include "framework/glob_pattern.h"

#include <gtest/gtest.h>

TEST(GlobPattern, MatchesLabels)
{
    struct Case {
        std::string_view pattern, text;
        bool matches;
    };
    // A ] right after [ or [! is a class member rather than the class's end. A - at the end of a
    // class is literal, and * or ? inside brackets match only themselves. The empty pattern
    // matches only the empty text.
    constexpr Case cases[] = {
        { "main", "main", true },
        { "main", "mainx", false },
        { "main", "mai", false },
        { "main", "Main", false },
        { "editor", "main", false },
        { "", "", true },
        { "", "main", false },
        { "*", "", true },
        { "*", "main", true },
        { "**", "main", true },
        { "ma*", "main", true },
        { "*n", "main", true },
        { "*a*", "main", true },
        { "a*b*c", "aXbYc", true },
        { "a*b*c", "abcbc", true },
        { "a*b*c", "aXbY", false },
        { "m?in", "main", true },
        { "m?in", "min", false },
        { "m[a-c]in", "main", true },
        { "m[b-z]in", "main", false },
        { "m[!a]in", "main", false },
        { "m[!b]in", "main", true },
        { "[]]", "]", true },
        { "[!]]", "]", false },
        { "[a-]", "-", true },
        { "[*]", "*", true },
        { "[*]", "a", false },
        { "[?]", "?", true },
        { "https://*.example.com/*", "https://app.example.com/index.html", true },
        { "https://*.example.com/*", "https://example.org/", false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + std::string(c.text));
        auto const pattern = framework::GlobPattern::parse(c.pattern);
        ASSERT_TRUE(pattern.has_value()) << pattern.error();
        EXPECT_EQ(pattern->matches(c.text), c.matches);
        EXPECT_EQ(pattern->text(), c.pattern);
    }
}

TEST(GlobPattern, RefusesAnOpenClass)
{
    // A class without a closing bracket is refused. This includes [] and [!], where the ] counts
    // as a member and leaves the class open.
    for (std::string_view text : { "[", "[]", "[!", "[!]", "ma[in", "[a-" }) {
        SCOPED_TRACE(text);
        auto const pattern = framework::GlobPattern::parse(text);
        ASSERT_FALSE(pattern.has_value());
        EXPECT_EQ(pattern.error(), "invalid glob pattern: " + std::string(text));
    }
}
