/*
 * Tests the conversions between Json and JavaScriptCore values used by page messages, in a bare
 * JSC context. to_js_value writes objects as an entries list of key/value pairs and can move large
 * strings into a side list, which from_js_value fills back in. read_posted_call and
 * posted_bulk_number read the command, args and bulk fields of a posted message.
 */
#include "framework/internal/page_message.h"

#include "framework/internal/bulk_strings.h"
#include "framework/internal/web_engine.h"

#include "framework/ui_thread.h"

#include <gtest/gtest.h>

using namespace framework;
using namespace framework::internal;

namespace {

// A JavaScript context of its own: the conversions need no display and no web view.
class PageMessage : public testing::Test {
  protected:
    PageMessage() { mark_ui_thread(); }

    // SetUpTestSuite runs before the first fixture is built, so the engine is loaded before any
    // m_context calls jsc_context_new.
    static void SetUpTestSuite() { ASSERT_TRUE(load_web_engine().has_value()); }

    GObjectPtr<JSCValue> evaluate(char const* source)
    {
        // A length of -1 makes JavaScriptCore read the source up to its terminating NUL;
        // GObjectPtr takes over the returned reference.
        return GObjectPtr<JSCValue>(jsc_context_evaluate(m_context.get(), source, -1));
    }

    GObjectPtr<JSCContext> m_context { jsc_context_new() };
};

} // namespace

TEST_F(PageMessage, ValuesSurviveTheWayToThePageAndBack)
{
    // Values include 4294967296 (one past the 32-bit unsigned range), an embedded NUL, empty
    // containers and nesting. Each must compare equal after a trip through to_js_value and
    // from_js_value.
    Json const values[] = {
        nullptr,
        true,
        false,
        0,
        -7,
        4294967296,
        2.5,
        -0.125,
        "",
        "Не удалось захватить экран",
        std::string("nul\0inside", 10),
        Json::array(),
        Json::object(),
        Json { { "png", "iVBORw0KGgo=" },
               { "x", -1920 },
               { "y", 0 },
               { "width", 3840 },
               { "height", 1080 } },
        Json::array(
            { 1, "two", nullptr, Json::array({ false }), Json { { "deep", Json::object() } } }),
    };
    for (auto const& value : values) {
        SCOPED_TRACE(value.dump());
        auto js = to_js_value(m_context.get(), value);
        EXPECT_EQ(from_js_value(js.get()), value);
    }
}

// Objects cross between the engine's processes as lists of their members, so their order holds.
TEST_F(PageMessage, CarriesAnObjectAsItsMembersInOrder)
{
    // The members are out of alphabetical order, so the check fails if the conversion sorts them.
    Json const record { { "png", "iVBORw0KGgo=" },
                        { "x", -1920 },
                        { "height", 1080 },
                        { "nested", { { "b", 1 }, { "a", Json::array() } } } };
    auto js = to_js_value(m_context.get(), record);
    jsc_context_set_value(m_context.get(), "sent", js.get());
    OwnedBy<char, g_free> text(jsc_value_to_string(evaluate("JSON.stringify(sent)").get()));
    EXPECT_EQ(std::string(text.get()),
              R"({"entries":[["png","iVBORw0KGgo="],["x",-1920],["height",1080],)"
              R"(["nested",{"entries":[["b",1],["a",[]]]}]]})");
}

TEST_F(PageMessage, ReadsACallAsThePageApiPostsIt)
{
    // The three-element entry is not a key/value pair and is dropped from the payload.
    auto message = evaluate(R"(({ command: "save_image", args: { entries: [
        ["data", "AAAA"], ["saveAs", true], ["list", [1, 0.5, null]], ["mixed", "ignored", 3]] } }))");
    auto call = read_posted_call(message.get());
    ASSERT_TRUE(call.has_value()) << call.error();
    EXPECT_EQ(call->command, "save_image");
    EXPECT_EQ(call->payload,
              Json({ { "data", "AAAA" }, { "saveAs", true }, { "list", { 1, 0.5, nullptr } } }));
    // The 1 from the page comes back as an integer even though JavaScript numbers are doubles.
    EXPECT_TRUE(call->payload["list"][0].is_number_integer());
}

TEST_F(PageMessage, RefusesMessagesThePageApiDoesNotSend)
{
    // A bare number, a string, an object without command, a non-string command and null all get
    // the same error.
    for (auto source : { "42", "'text'", "({ args: {} })", "({ command: 5, args: {} })", "null" }) {
        SCOPED_TRACE(source);
        auto call = read_posted_call(evaluate(source).get());
        ASSERT_FALSE(call.has_value());
        EXPECT_EQ(call.error(), "The page sent a malformed call");
    }
}

// Strings of bulk_string_size bytes and more stand as {bulk: index} on the wire and come back
// from the strings sent beside it; smaller ones stay inline.
TEST_F(PageMessage, LargeStringsStandAsBulkIndexesAndComeBackFromTheStringsBeside)
{
    // Exactly bulk_string_size bytes goes to the bulk list while one byte fewer stays inline, so
    // the threshold is inclusive.
    std::string const large(bulk_string_size, 'A');
    std::string const just_below(bulk_string_size - 1, 'b');
    Json const value { { "png", large },
                       { "small", just_below },
                       { "list", Json::array({ 1, large + "2" }) } };
    std::vector<std::string_view> bulk;
    auto js = to_js_value(m_context.get(), value, &bulk);
    // Bulk strings are listed in the order the walk meets them, and each is replaced by {bulk: n},
    // where n is its index in that list.
    ASSERT_EQ(bulk.size(), 2u);
    EXPECT_EQ(bulk[0], large);
    EXPECT_EQ(bulk[1], large + "2");
    jsc_context_set_value(m_context.get(), "sent", js.get());
    // Long inline strings written as their lengths.
    OwnedBy<char, g_free> shape(jsc_value_to_string(
        evaluate("JSON.stringify(sent, (key, v) => typeof v === 'string' && v.length > 9 ? "
                 "v.length : v)")
            .get()));
    // The replacer shows strings longer than nine characters as their length, so the inline string
    // appears as its size and each bulk one as its index object.
    EXPECT_EQ(std::string(shape.get()),
              R"({"entries":[["png",{"bulk":0}],["small",)" + std::to_string(just_below.size()) +
                  R"(],["list",[1,{"bulk":1}]]]})");

    std::vector<std::string> strings { large, large + "2" };
    EXPECT_EQ(from_js_value(js.get(), strings), value);
    // An index beyond the strings reads as null.
    std::vector<std::string> too_few { large };
    EXPECT_EQ(from_js_value(js.get(), too_few)["list"][1], nullptr);
}

TEST_F(PageMessage, ReadsTheBulkNumberOfACallWhoseStringsWentAhead)
{
    // bulk: 7 numbers the set of strings sent ahead of this message; {bulk: 0} in data takes the
    // first string of that set.
    auto message = evaluate(R"(({ command: "save_image", bulk: 7, args: { entries: [
        ["data", { bulk: 0 }], ["saveAs", false]] } }))");
    EXPECT_EQ(posted_bulk_number(message.get()), 7u);
    std::vector<std::string> strings { "image text" };
    auto call = read_posted_call(message.get(), strings);
    ASSERT_TRUE(call.has_value()) << call.error();
    EXPECT_EQ(call->bulk, 7u);
    EXPECT_EQ(call->payload, Json({ { "data", "image text" }, { "saveAs", false } }));
    // A message with no bulk field gives nullopt.
    EXPECT_EQ(posted_bulk_number(evaluate(R"(({ command: "x", args: {} }))").get()), std::nullopt);
}
