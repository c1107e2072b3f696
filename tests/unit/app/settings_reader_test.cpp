/*
 * Checks the record reader. read_settings_text parses a file's text, and read_settings_value reads
 * an already parsed nlohmann::json value; on every text both are given, they must agree on the
 * record or the error. A record is an object with hotkey, folder, autostart and an optional
 * telemetry, or an array of three or four elements in that order. Unknown keys are ignored, key
 * names are case-sensitive, and errors use the pinned wording for the first fault met. The text
 * reader also rejects duplicate known keys and any text that is not exactly one value among space,
 * tab, CR and LF.
 */
#include "app/settings_reader.h"

#include <gtest/gtest.h>
#include <optional>

using quillmark::Settings;

TEST(SettingsReader, AcceptsBothFormsOfTheRecord)
{
    struct Case {
        std::string_view text;
        Settings settings;
    };
    // Member order does not matter, and a missing telemetry reads as false. Extra keys of any
    // shape are skipped, including "Hotkey" with a capital letter and an unknown key given twice.
    // Escapes in strings are decoded.
    Case const cases[] = {
        { R"({"hotkey":"PageUp","folder":"/a","autostart":true,"telemetry":true})",
          { "PageUp", "/a", true, true } },
        { R"({"hotkey":"PageUp","folder":"/a","autostart":false})",
          { "PageUp", "/a", false, false } },
        { R"({"telemetry":true,"autostart":true,"folder":"/a","hotkey":"F5"})",
          { "F5", "/a", true, true } },
        { R"({"hotkey":"","folder":"","autostart":false,"extra":[1,{"x":null}],"Hotkey":5})",
          { "", "", false, false } },
        { R"({"hotkey":"a","folder":"b","autostart":true,"extra":1,"extra":2})",
          { "a", "b", true, false } },
        { R"(["Control+KeyS","/b",true])", { "Control+KeyS", "/b", true, false } },
        { R"(["Control+KeyS","/b",true,true])", { "Control+KeyS", "/b", true, true } },
        { " \t\r\n{\"hotkey\":\"a\",\"folder\":\"b\",\"autostart\":false} \t\r\n",
          { "a", "b", false, false } },
        { R"({"hotkey":"\u00fc\"\\","folder":"C:\\Shots","autostart":false})",
          { "ü\"\\", "C:\\Shots", false, false } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        auto read = quillmark::read_settings_text(c.text);
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(*read, c.settings);
        // The same text is parsed for the value reader, which must reach the same record.
        auto value = nlohmann::json::parse(c.text);
        auto from_value = quillmark::read_settings_value(value);
        ASSERT_TRUE(from_value) << from_value.error();
        EXPECT_EQ(*from_value, c.settings);
    }
}

TEST(SettingsReader, RejectsTheWholeRecordWithTheReason)
{
    struct Case {
        std::string_view text;
        std::string_view error;
    };
    // Type errors name what was found: null, integer, floating point, string, sequence or map.
    // Arrays report their length against four elements, even when three are accepted. A top-level
    // value that is neither array nor object reports the expected struct Settings.
    constexpr Case cases[] = {
        { R"({"folder":"/a","autostart":true})", "missing field `hotkey`" },
        { R"({"hotkey":"a","autostart":true})", "missing field `folder`" },
        { R"({"hotkey":"a","folder":"/a","telemetry":true})", "missing field `autostart`" },
        { R"({"HOTKEY":"a","folder":"/a","autostart":true})", "missing field `hotkey`" },
        { R"({"hotkey":null,"folder":"/a","autostart":true})",
          "invalid type: null, expected a string" },
        { R"({"hotkey":"a","folder":5,"autostart":true})",
          "invalid type: integer `5`, expected a string" },
        { R"({"hotkey":"a","folder":"/a","autostart":1})",
          "invalid type: integer `1`, expected a boolean" },
        { R"({"hotkey":"a","folder":"/a","autostart":"true"})",
          "invalid type: string \"true\", expected a boolean" },
        { R"({"hotkey":"a","folder":"/a","autostart":true,"telemetry":null})",
          "invalid type: null, expected a boolean" },
        { R"({"hotkey":"a","folder":"/a","autostart":true,"telemetry":1.5})",
          "invalid type: floating point `1.5`, expected a boolean" },
        { R"({"hotkey":"a","folder":"/a","autostart":1.0})",
          "invalid type: floating point `1.0`, expected a boolean" },
        { R"({"hotkey":"a","folder":"/a","autostart":"\u0001\n"})",
          R"(invalid type: string "\u{1}\n", expected a boolean)" },
        { R"({"hotkey":["a"],"folder":"/a","autostart":true})",
          "invalid type: sequence, expected a string" },
        { R"({"hotkey":{},"folder":"/a","autostart":true})",
          "invalid type: map, expected a string" },
        { R"({"hotkey":"a","folder":"/a","autostart":false,"telemetry":-2})",
          "invalid type: integer `-2`, expected a boolean" },
        { R"(["a","/b"])", "invalid length 2, expected struct Settings with 4 elements" },
        { R"([])", "invalid length 0, expected struct Settings with 4 elements" },
        { R"(["a","/b",true,false,1])",
          "invalid length 5, expected struct Settings with 4 elements" },
        { R"(["a","/b","yes"])", "invalid type: string \"yes\", expected a boolean" },
        { R"([1,"/b",true])", "invalid type: integer `1`, expected a string" },
        { R"("PrintScreen")", "invalid type: string \"PrintScreen\", expected struct Settings" },
        { R"(5)", "invalid type: integer `5`, expected struct Settings" },
        { R"(true)", "invalid type: boolean `true`, expected struct Settings" },
        { R"(null)", "invalid type: null, expected struct Settings" },
        { R"(2.5)", "invalid type: floating point `2.5`, expected struct Settings" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        auto read = quillmark::read_settings_text(c.text);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error(), c.error);
        // The value reader must give the identical error text.
        auto from_value = quillmark::read_settings_value(nlohmann::json::parse(c.text));
        ASSERT_FALSE(from_value);
        EXPECT_EQ(from_value.error(), c.error);
    }
}

TEST(SettingsReader, RejectsKnownKeysTwiceInAText)
{
    struct Case {
        std::string_view text;
        std::string_view error;
    };
    // Each duplicate is reported by name whatever its second value, including a map.
    constexpr Case cases[] = {
        { R"({"hotkey":"a","hotkey":"b","folder":"/a","autostart":true})",
          "duplicate field `hotkey`" },
        { R"({"hotkey":"a","folder":"/a","autostart":true,"telemetry":true,"telemetry":false})",
          "duplicate field `telemetry`" },
        { R"({"hotkey":"a","folder":"/a","folder":{"x":1},"autostart":true})",
          "duplicate field `folder`" },
        // Members are read in order: the first fault met is the one reported.
        { R"({"hotkey":5,"hotkey":"b","folder":"/a","autostart":true})",
          "invalid type: integer `5`, expected a string" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        auto read = quillmark::read_settings_text(c.text);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error(), c.error);
    }
}

TEST(SettingsReader, RejectsFileTextsThatAreNotOneValue)
{
    using namespace std::string_view_literals;
    // A BOM-like prefix, trailing text, a second value, a form feed or vertical tab, a trailing
    // comma, single quotes and an unclosed array are all rejected.
    for (std::string_view text : std::initializer_list<std::string_view> {
             "",
             " \n",
             "\xEF\xBB\xBF{\"hotkey\":\"a\",\"folder\":\"b\",\"autostart\":false}",
             "{\"hotkey\":\"a\",\"folder\":\"b\",\"autostart\":false} x",
             "{\"hotkey\":\"a\",\"folder\":\"b\",\"autostart\":false}{}",
             "\f{\"hotkey\":\"a\",\"folder\":\"b\",\"autostart\":false}",
             "{\"hotkey\":\"a\",\"folder\":\"b\",\"autostart\":false}\v",
             "{\"hotkey\":\"a\",\"folder\":\"b\",\"autostart\":false,}",
             "{'hotkey':'a'}",
             "[\"a\",\"b\",true",
             // The JSON reader alone would take a NUL byte for the end of the text.
             "{\"hotkey\":\"a\",\"folder\":\"b\",\"autostart\":false}\0"sv,
             "{\"hotkey\":\"a\",\"folder\":\"b\",\"autostart\":false}\0x"sv,
             "[\"a\",\"b\",true]\n\0\0"sv,
         }) {
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_FALSE(quillmark::read_settings_text(text));
    }
}

TEST(SettingsReader, NamesTheRecordInItsExpectedTexts)
{
    // This is the name used in "expected struct Settings" errors.
    EXPECT_EQ(quillmark::settings_expecting_text(), "struct Settings");
}

TEST(SettingsReader, ReadsDeeplyNestedValuesWithoutRecursing)
{
    // Found by fuzzing: members nested 100000 levels deep overflowed the stack when copied.
    auto nested = [](std::string_view open, std::string_view inner, std::string_view close) {
        std::string text;
        // 100000 openings, then the inner text, then as many closings. For arrays, the empty inner
        // text leaves the innermost array empty.
        for (int i = 0; i < 100000; ++i)
            text += open;
        text += inner;
        for (int i = 0; i < 100000; ++i)
            text += close;
        return text;
    };
    auto objects = nested("{\"x\":", "1", "}");
    auto arrays = nested("[", "", "]");
    struct Case {
        std::string text;
        std::optional<std::string> error;
    };
    // A deep value under an ignored key is accepted. Under a known field, or as the first array
    // element, it is rejected, and the error names only the outermost type.
    Case const cases[] = {
        { R"({"hotkey":"a","folder":"b","autostart":true,"extra":)" + objects + "}", std::nullopt },
        { R"({"hotkey":"a","folder":"b","autostart":true,"extra":)" + arrays + "}", std::nullopt },
        { R"({"hotkey":)" + objects + R"(,"folder":"b","autostart":true})",
          "invalid type: map, expected a string" },
        { R"({"hotkey":"a","folder":)" + arrays + R"(,"autostart":true})",
          "invalid type: sequence, expected a string" },
        { "[" + objects + ",\"b\",true]", "invalid type: map, expected a string" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        auto read = quillmark::read_settings_text(c.text);
        auto from_value = quillmark::read_settings_value(nlohmann::json::parse(c.text));
        if (c.error) {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error(), *c.error);
            ASSERT_FALSE(from_value);
            EXPECT_EQ(from_value.error(), *c.error);
        } else {
            ASSERT_TRUE(read) << read.error();
            EXPECT_EQ(*read, (Settings { "a", "b", true, false }));
            // The value reader is checked here only for success; the record is compared only for
            // the text reader.
            ASSERT_TRUE(from_value) << from_value.error();
        }
    }
}
