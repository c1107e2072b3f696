/*
 * Tests read_choices and choices_json, which convert between the page's JSON and Choices. Reading
 * accepts an object with its keys in any order, or an array of four or five items in the order
 * install, hotkey, folder, autostart, telemetry. In both forms a missing telemetry reads as false,
 * and in the object form unknown keys are ignored. Every refusal is compared word for word with
 * the reader's own error text. Writing is checked to give all five keys, in fixed order, with
 * quotes escaped.
 */
#include "setup/choices.h"

#include <gtest/gtest.h>

using quillmark_setup::Choices;
using quillmark_setup::read_choices;

TEST(Choices, ReadsTheObjectAndTheArrayForms)
{
    struct Case {
        std::string_view json;
        Choices choices;
    };
    // The second case reverses the key order and adds an unknown "theme" key, yet reads the same
    // as the first. The third and fifth cases leave telemetry out and expect false.
    Case const cases[] = {
        { R"({"install":"/opt/Q","hotkey":"F5","folder":"/s","autostart":true,"telemetry":true})",
          { "/opt/Q", "F5", "/s", true, true } },
        { R"({"telemetry":false,"folder":"/s","autostart":false,"hotkey":"F5","install":"/opt/Q","theme":1})",
          { "/opt/Q", "F5", "/s", false, false } },
        { R"({"install":"/opt/Q","hotkey":"F5","folder":"/s","autostart":true})",
          { "/opt/Q", "F5", "/s", true, false } },
        { R"(["/opt/Q","F5","/s",true,true])", { "/opt/Q", "F5", "/s", true, true } },
        { R"(["/opt/Q","F5","/s",true])", { "/opt/Q", "F5", "/s", true, false } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.json);
        auto read = read_choices(framework::Json::parse(c.json));
        // ASSERT ends this case with the reader's text before the failed result could be
        // dereferenced.
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(*read, c.choices);
    }
}

TEST(Choices, RefusesOtherFormsWithTheReadersTexts)
{
    struct Case {
        std::string_view json;
        std::string_view error;
    };
    // The array form needs at least four items: three or zero items get the "with 5 elements"
    // text, and six get "fewer elements". Wrong top-level types name the JSON type and quote the
    // value. A field of the wrong type names the type it expected, whether the field is in the
    // object or in the array form.
    Case const cases[] = {
        { R"(["/opt/Q","F5","/s"])", "invalid length 3, expected struct Choices with 5 elements" },
        { "[]", "invalid length 0, expected struct Choices with 5 elements" },
        { R"(["/opt/Q","F5","/s",true,true,1])", "invalid length 6, expected fewer elements in array" },
        { "null", "invalid type: null, expected struct Choices" },
        { R"("a \"b\"")", R"(invalid type: string "a \"b\"", expected struct Choices)" },
        { "5", "invalid type: integer `5`, expected struct Choices" },
        { "-5", "invalid type: integer `-5`, expected struct Choices" },
        { "1.5", "invalid type: floating point `1.5`, expected struct Choices" },
        { "true", "invalid type: boolean `true`, expected struct Choices" },
        { R"({"hotkey":"F5","folder":"/s","autostart":true})", "missing field `install`" },
        { R"({"install":"/opt/Q","folder":"/s","autostart":true})", "missing field `hotkey`" },
        { R"({"install":"/opt/Q","hotkey":"F5","autostart":true})", "missing field `folder`" },
        { R"({"install":"/opt/Q","hotkey":"F5","folder":"/s"})", "missing field `autostart`" },
        { R"({"install":5,"hotkey":"F5","folder":"/s","autostart":true})",
          "invalid type: integer `5`, expected a string" },
        { R"({"install":"/opt/Q","hotkey":null,"folder":"/s","autostart":true})",
          "invalid type: null, expected a string" },
        { R"({"install":"/opt/Q","hotkey":"F5","folder":["/s"],"autostart":true})",
          "invalid type: sequence, expected a string" },
        { R"({"install":"/opt/Q","hotkey":"F5","folder":"/s","autostart":"yes"})",
          R"(invalid type: string "yes", expected a boolean)" },
        { R"({"install":"/opt/Q","hotkey":"F5","folder":"/s","autostart":true,"telemetry":{}})",
          "invalid type: map, expected a boolean" },
        { R"(["/opt/Q","F5","/s",1])", "invalid type: integer `1`, expected a boolean" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.json);
        auto read = read_choices(framework::Json::parse(c.json));
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error(), c.error);
    }
}

TEST(Choices, WritesAllFiveKeysInThePagesOrder)
{
    // The install path carries quotes, so the dump must escape them. Telemetry is written even
    // though it is false, so all five keys always appear.
    auto json = quillmark_setup::choices_json({ "/opt/Q \"x\"", "F5", "/s", true, false });
    EXPECT_EQ(json.dump(),
              R"({"install":"/opt/Q \"x\"","hotkey":"F5","folder":"/s","autostart":true,"telemetry":false})");
}
