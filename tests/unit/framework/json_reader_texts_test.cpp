/*
 * Checks invalid_type_text, which names what a JSON value holds as "invalid type: <found>,
 * expected <what>" with the same words for framework::Json and nlohmann::json. Also checks
 * read_string and read_boolean, which return the value or that text.
 */
#include "framework/json_reader_texts.h"

#include <gtest/gtest.h>

using framework::Json;

TEST(JsonReaderTexts, NamesWhatWasFoundAlikeForBothJsonTypes)
{
    struct Case {
        std::string_view json;
        std::string_view found;
    };
    constexpr Case cases[] = {
        { "null", "null" },
        { "false", "boolean `false`" },
        { "-5", "integer `-5`" },
        { "18446744073709551615", "integer `18446744073709551615`" },
        { "1.5", "floating point `1.5`" },
        { "1.0", "floating point `1.0`" },
        { "-0.0", "floating point `-0.0`" },
        { "1e2", "floating point `100.0`" },
        { "1e20", "floating point `100000000000000000000.0`" },
        { "18446744073709551616", "floating point `18446744073709552000.0`" },
        { "1.25e-7", "floating point `0.000000125`" },
        { "0.1", "floating point `0.1`" },
        { R"("")", R"(string "")" },
        { R"("a \"b\" \\ ü")", R"(string "a \"b\" \\ ü")" },
        { R"("\t\r\n\u0000")", R"(string "\t\r\n\0")" },
        { R"("\u0001\b\f\u001f\u007f")", R"(string "\u{1}\u{8}\u{c}\u{1f}\u{7f}")" },
        { "[1]", "sequence" },
        { R"({"a":1})", "map" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.json);
        auto expected = "invalid type: " + std::string(c.found) + ", expected a thing";
        EXPECT_EQ(framework::invalid_type_text(Json::parse(c.json), "a thing"), expected);
        EXPECT_EQ(framework::invalid_type_text(nlohmann::json::parse(c.json), "a thing"), expected);
    }
}

// The expected thing in each text is a string or a boolean, and a string "true" is not read as a
// boolean.
TEST(JsonReaderTexts, ReadsStringsAndBooleansOrSaysWhatWasFound)
{
    EXPECT_EQ(framework::read_string(Json("a")), "a");
    EXPECT_EQ(framework::read_boolean(nlohmann::json(true)), true);
    EXPECT_EQ(framework::read_string(nlohmann::json(true)).error(),
              "invalid type: boolean `true`, expected a string");
    EXPECT_EQ(framework::read_boolean(Json("true")).error(),
              R"(invalid type: string "true", expected a boolean)");
    EXPECT_EQ(framework::read_boolean(Json(1)).error(),
              "invalid type: integer `1`, expected a boolean");
}
