/*
 * Checks Invocation, the request a command receives. It holds the application, the names it was
 * made with, the JSON arguments and a responder that is called with a success flag and a value.
 * Typed readers return the argument or an error text naming the command and key, built like the
 * texts of the first test. resolve, reject and answer each reach the responder, and a second
 * answer on the same invocation is fatal.
 */
#include "framework/invocation.h"

#include "framework/app.h"

#include <gtest/gtest.h>

using namespace framework;

namespace {

// Invocations only carry the application through; none of these members is reached.
class NoApp final : public App {
  public:
    StateManager& state() override { VERIFY_NOT_REACHED(); }
    std::shared_ptr<Window> window(std::string_view) const override { return nullptr; }
    void emit(std::string_view, Json const&) override {}
    void exit(int) override {}
    Runtime& runtime() override { VERIFY_NOT_REACHED(); }
    Context const& context() const override { VERIFY_NOT_REACHED(); }
    std::vector<std::string> const& arguments() const override { VERIFY_NOT_REACHED(); }
    void run() override { VERIFY_NOT_REACHED(); }

  private:
    std::vector<Plugin*> plugins() const override { return {}; }
};

// Records what the responder received; count shows whether it ran exactly once.
struct Answer {
    int count = 0;
    bool ok = false;
    Json value;
};

// The responder holds answer by reference, so answer must outlive every call that answers this
// invocation.
Invocation make_invocation(App& app, Json payload, Answer& answer)
{
    return Invocation(app, "main", "listen_key", std::move(payload),
                      [&answer](bool ok, Json value) {
                          ++answer.count;
                          answer.ok = ok;
                          answer.value = std::move(value);
                      });
}

} // namespace

TEST(Invocation, FrameworkTextsNameTheCommandAndTheKey)
{
    // The texts put the command and key names in as given, without quotes.
    EXPECT_EQ(command_not_found_text("settingz"), "Command settingz not found");
    EXPECT_EQ(missing_argument_text("listen_key", "enabled"),
              "Command listen_key is missing the argument enabled");
    EXPECT_EQ(
        invalid_argument_text("listen_key", "enabled", "type must be boolean, but is string"),
        "Command listen_key has an invalid argument enabled: type must be boolean, but is string");
}

TEST(Invocation, ReadsArgumentsOrGivesTheMissingOrInvalidText)
{
    NoApp app;
    Answer answer;
    auto invocation = make_invocation(
        app,
        Json { { "enabled", true }, { "name", "PrintScreen" }, { "count", 3 }, { "ratio", 0.5 } },
        answer);

    EXPECT_EQ(invocation.bool_argument("enabled").value(), true);
    EXPECT_EQ(invocation.string_argument("name").value(), "PrintScreen");
    EXPECT_EQ(invocation.integer_argument("count").value(), 3);
    // argument returns the raw JSON value with no type check.
    EXPECT_EQ(invocation.argument("ratio").value(), Json(0.5));

    struct Case {
        Result<Json> outcome;
        std::string_view text;
    };
    // Turns a typed result into Result<Json> so that outcomes of different value types fit one
    // table; an error passes through unchanged.
    auto as_json = [](auto outcome) -> Result<Json> {
        if (!outcome)
            return fail(outcome.error());
        return Json(*outcome);
    };
    // A floating value read as an integer is named number. A typed reader of an absent key gives
    // the same missing text as argument.
    Case const cases[] = {
        { invocation.argument("missing"), "Command listen_key is missing the argument missing" },
        { as_json(invocation.bool_argument("name")),
          "Command listen_key has an invalid argument name: type must be boolean, but is string" },
        { as_json(invocation.string_argument("enabled")),
          "Command listen_key has an invalid argument enabled: type must be string, but is "
          "boolean" },
        { as_json(invocation.integer_argument("ratio")),
          "Command listen_key has an invalid argument ratio: type must be integer, but is number" },
        { as_json(invocation.bool_argument("absent")),
          "Command listen_key is missing the argument absent" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_FALSE(c.outcome.has_value());
        EXPECT_EQ(c.outcome.error(), c.text);
    }
}

TEST(Invocation, ArgumentsThatAreNotAnObjectAreInvalid)
{
    NoApp app;
    Answer answer;
    // The payload's type name ends the text: array, string or null for these three.
    for (auto payload : { Json::array({ 1 }), Json("text"), Json(nullptr) }) {
        SCOPED_TRACE(payload.dump());
        auto invocation = make_invocation(app, payload, answer);
        auto outcome = invocation.bool_argument("enabled");
        ASSERT_FALSE(outcome.has_value());
        EXPECT_EQ(
            outcome.error(),
            std::string(
                "Command listen_key has an invalid argument enabled: the arguments must be an "
                "object, but are ") +
                payload.type_name());
    }
}

TEST(Invocation, AnswersGoToTheResponder)
{
    NoApp app;
    struct Case {
        std::function<void(Invocation&)> answer;
        bool ok;
        Json value;
    };
    // answer with a value resolves. answer with a failed result rejects, and its error text
    // becomes a JSON string.
    Case const cases[] = {
        { [](Invocation& i) {
             i.resolve(Json { { "png", "AAAA" } });
         },
          true, Json { { "png", "AAAA" } } },
        { [](Invocation& i) { i.reject(Json("Не удалось")); }, false, Json("Не удалось") },
        { [](Invocation& i) { i.answer(Json(nullptr)); }, true, Json(nullptr) },
        { [](Invocation& i) { i.answer(fail("Сначала проверьте обновления")); }, false,
          Json("Сначала проверьте обновления") },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.value.dump());
        Answer answer;
        auto invocation = make_invocation(app, Json::object(), answer);
        c.answer(invocation);
        EXPECT_EQ(answer.count, 1);
        EXPECT_EQ(answer.ok, c.ok);
        EXPECT_EQ(answer.value, c.value);
    }
}

// The DeathTest suffix makes gtest run this suite before the others. The second answer must end
// the process with output containing VERIFY.
TEST(InvocationDeathTest, ASecondAnswerIsAProgrammingError)
{
    NoApp app;
    Answer answer;
    auto invocation = make_invocation(app, Json::object(), answer);
    invocation.resolve(nullptr);
    EXPECT_DEATH(invocation.reject(Json("again")), "VERIFY");
}
