/*
 * Checks the text helpers: lossy UTF-8 repair and validation, conversion between UTF-8 and UTF-16,
 * and trimming of Unicode white space. The table cases pin down exactly how many U+FFFD
 * replacements each malformed input gets.
 */
#include "platform/unicode.h"

#include <gtest/gtest.h>

TEST(Unicode, ReplacesEachIllFormedSequenceOnce)
{
    struct Case {
        std::string_view bytes;
        std::string_view text;
    };
    // A truncated sequence gives one replacement, while the encoded surrogate, the overlong form
    // and the value above U+10FFFF each give one replacement per byte: 3, 2 and 4.
    constexpr Case cases[] = {
        { "", "" },
        { "plain", "plain" },
        { "\xD0\x9F\xD1\x80\xD0\xB8", "\xD0\x9F\xD1\x80\xD0\xB8" },
        { "a\xFF"
          "b",
          "a\xEF\xBF\xBD"
          "b" },
        { "\xC3", "\xEF\xBF\xBD" },
        { "\xE2\x82", "\xEF\xBF\xBD" }, // truncated sequence: one U+FFFD
        { "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" }, // an encoded surrogate
        { "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD" },                 // overlong
        { "\xF4\x90\x80\x80",
          "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" }, // above U+10FFFF
        { "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(platform::to_utf8_lossy(c.bytes), c.text);
        // Validity is derived from the same table: an input is valid exactly when repair leaves it
        // unchanged.
        EXPECT_EQ(platform::is_valid_utf8(c.bytes), c.bytes == c.text);
    }
}

TEST(Unicode, ConvertsBetweenUtf8AndUtf16)
{
    struct Case {
        std::string_view text;
        std::u16string_view units;
    };
    constexpr Case cases[] = {
        { "", u"" },
        { "PrintScreen", u"PrintScreen" },
        { "\xD0\x9F", u"\u041F" },
        { "\xF0\x9F\x98\x80", u"\U0001F600" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        // Each pair is checked both ways; the last case needs a surrogate pair, two UTF-16 units
        // for four UTF-8 bytes.
        EXPECT_EQ(platform::utf8_to_utf16(c.text), c.units);
        EXPECT_EQ(platform::utf16_to_utf8_lossy(c.units), c.text);
    }
}

TEST(Unicode, ReplacesUnpairedSurrogates)
{
    // Surrogates are appended as char16_t values, since a literal can't hold them unpaired.
    std::u16string lone_high = u"a";
    lone_high += static_cast<char16_t>(0xD800);
    lone_high += u"b";
    std::u16string lone_low;
    lone_low += static_cast<char16_t>(0xDC00);
    std::u16string reversed;
    reversed += static_cast<char16_t>(0xDC00);
    reversed += static_cast<char16_t>(0xD800);
    EXPECT_EQ(platform::utf16_to_utf8_lossy(lone_high), "a\xEF\xBF\xBD"
                                                        "b");
    EXPECT_EQ(platform::utf16_to_utf8_lossy(lone_low), "\xEF\xBF\xBD");
    // A low surrogate before a high one is no pair, so each unit is replaced on its own.
    EXPECT_EQ(platform::utf16_to_utf8_lossy(reversed), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Unicode, TrimsUnicodeWhiteSpace)
{
    struct Case {
        std::string_view text;
        std::string_view trimmed;
    };
    // White space beyond ASCII is trimmed at both ends, while inner spaces stay.
    constexpr Case cases[] = {
        { "", "" },
        { " \t\r\n", "" },
        { " 33\r\n", "33" },
        { "\xC2\xA0"
          "33\xE3\x80\x80",
          "33" }, // no-break space, ideographic space
        { "\xE2\x80\x83"
          "a b\xC2\x85",
          "a b" }, // em space, next line
        { "\xE2\x80\x8B"
          "33",
          "\xE2\x80\x8B"
          "33" }, // zero-width space is not white space
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(platform::trim_white_space(c.text), c.trimmed);
    }
}
