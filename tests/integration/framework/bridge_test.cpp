/*
 * A round trip between a page and the backend. A hidden, transparent window loads bridge.html;
 * handle_bridge_command answers the app's own commands, and ProbePlugin answers the plugin ones.
 * The page finally sends a "report" command, whose payload check_report compares entry by entry
 * with the expected answers, refusals and events. After that comparison the report command
 * resolves and calls finish. The death test expects exit code 0 and the probe's shutdown trace on
 * standard error.
 */
#include "test_app.h"

#include "framework/access_table.h"
#include "framework/invocation.h"

using namespace framework;
using framework_test::checks;
using framework_test::finish;

namespace {

// A plug-in with one granted command, one command the grant leaves out, and a shutdown that
// leaves a trace on standard error.
class ProbePlugin final : public Plugin {
  public:
    std::string_view name() const override { return "probe"; }
    void shutdown(App&) override { std::fprintf(stderr, "probe shut down\n"); }
    // Returns true when it took the command and false otherwise; "unimplemented" falls through
    // this way and is expected back as a command-not-found refusal. For example, granted with
    // value 5 answers 10, the value the report expects.
    bool handle(std::string_view command, Invocation& invocation) override
    {
        if (command == "granted") {
            auto value = invocation.integer_argument("value");
            // A missing or non-integer value becomes a rejection carrying the argument error's
            // text.
            invocation.answer(value ? Result<Json>(Json(*value * 2)) : fail(value.error()));
            return true;
        }
        if (command == "secret") {
            // Would resolve if reached, but the report expects an access refusal for
            // plugin:probe|secret, so the access table must stop it before handle runs.
            invocation.resolve("the grant leaves this out");
            return true;
        }
        return false;
    }
};

// Builds the {ok, error} shape the report holds for a refused call; resolved below builds the {ok,
// value} shape.
Json rejected(std::string text)
{
    return { { "ok", false }, { "error", std::move(text) } };
}

Json resolved(Json value)
{
    return { { "ok", true }, { "value", std::move(value) } };
}

void check_report(Json const& report)
{
    // The 440 by 465 here matches the size the hidden window was created with in
    // run_bridge_scenario.
    checks.equal(report["innerWidth"], 440, "innerWidth of the hidden window");
    checks.equal(report["innerHeight"], 465, "innerHeight of the hidden window");
    checks.equal(report["inlineScriptRan"], false, "an inline script ran despite the policy");
    checks.equal(report["pageApiKeys"], Json::array({ "invoke", "listen" }), "pageApiKeys");

    checks.equal(
        report["echo"],
        resolved({ { "text", "привет" }, { "nested", { { "list", { 1, 2.5, nullptr, true } } } } }),
        "echo");
    // The expected values are what JSON leaves of the arguments: a date as an ISO string, null for
    // NaN, nulls in the list, and 2^60 as a double.
    checks.equal(report["carried"],
                 resolved({ { "date", "1970-01-01T00:00:00.000Z" },
                            { "nan", nullptr },
                            { "list", { nullptr, nullptr } },
                            { "big", 1152921504606846976.0 } }),
                 "arguments as JSON carries them");
    // Expects the keys of ordered_answer in the order written there, not sorted.
    checks.equal(report["answerKeys"], Json::array({ "zeta", "alpha", "mid", "beta" }),
                 "an answer's keys in the order the backend wrote them");
    checks.equal(report["failing"], rejected("Не удалось: причина"), "failing");
    checks.equal(report["unknown"], rejected(command_not_found_text("no_such_command")), "unknown");
    checks.equal(report["refusedCore"], rejected(access_refusal_text("plugin:window|close")),
                 "refusedCore");
    checks.equal(report["refusedPlugin"], rejected(access_refusal_text("plugin:probe|secret")),
                 "refusedPlugin");
    checks.equal(report["granted"], resolved(10), "granted");
    checks.equal(report["unimplemented"],
                 rejected(command_not_found_text("plugin:probe|unimplemented")), "unimplemented");
    checks.equal(report["missing"], rejected(missing_argument_text("needs_flag", "flag")),
                 "missing");
    checks.equal(report["invalid"],
                 rejected(invalid_argument_text("needs_flag", "flag",
                                                "type must be boolean, but is string")),
                 "invalid");
    checks.equal(report["later"], resolved("из задачи"), "later");
    checks.equal(report["largeEcho"], true, "large strings in arguments and answers");
    checks.equal(report["largeAnswerKeys"], Json::array({ "zeta", "text", "alpha" }),
                 "a large answer's keys in the order the backend wrote them");
    checks.equal(report["largeAnswerText"], true, "a large answer's text");
    checks.equal(report["largeRefusal"], true, "a large refusal's text");
    checks.equal(report["codec"], Json({ { "width", 3 }, { "height", 2 }, { "same", true } }),
                 "a PNG round trip in native code");
    checks.equal(report["codecRefusal"],
                 "Error: Format error decoding Png: unexpected end of file",
                 "a cut PNG refused with the codec's text");

    checks.equal(report["emitted"], resolved(nullptr), "emitted");
    checks.equal(
        report["event"],
        Json({ { "event", "ping" }, { "payload", { { "n", 1 }, { "text", "событие" } } } }),
        "event");
    checks.equal(report["deliveries"], 1, "deliveries, none after unlisten");
}

bool handle_bridge_command(Invocation& invocation)
{
    auto& app = invocation.app();
    auto const& command = invocation.command();
    if (command == "echo") {
        invocation.resolve(invocation.payload());
    } else if (command == "large_answer") {
        // Size comes from the payload and defaults to 0, giving an empty string; "ab" is appended
        // until the length reaches size, so size 5 gives "ababab", 6 characters.
        auto size = invocation.payload().value("size", 0u);
        std::string text;
        while (text.size() < size)
            text += "ab";
        invocation.resolve({ { "zeta", 1 }, { "text", std::move(text) }, { "alpha", 2 } });
    } else if (command == "large_refusal") {
        // The refusal is a string of exactly size 'e' characters.
        invocation.reject(Json(std::string(invocation.payload().value("size", 0u), 'e')));
    } else if (command == "ordered_answer") {
        invocation.resolve({ { "zeta", 1 }, { "alpha", 2 }, { "mid", 3 }, { "beta", 4 } });
    } else if (command == "failing") {
        invocation.reject(Json("Не удалось: причина"));
    } else if (command == "needs_flag") {
        auto flag = invocation.bool_argument("flag");
        invocation.answer(flag ? Result<Json>(Json(*flag)) : fail(flag.error()));
    } else if (command == "answer_later") {
        // The invocation is moved into the worker and answered there later; returning true marks
        // the command as taken even though no answer exists yet.
        app.runtime().spawn([invocation = std::move(invocation)] mutable {
            auto text = invocation.string_argument("text");
            invocation.answer(text ? Result<Json>(Json(*text)) : fail(text.error()));
        });
    } else if (command == "emit_ping") {
        // Emits before resolving; the report expects one "ping" delivery with this payload and
        // none after the page unlistens.
        app.emit("ping", { { "n", 1 }, { "text", "событие" } });
        invocation.resolve(nullptr);
    } else if (command == "report") {
        // Checks the report, resolves the page's call, then ends the app.
        check_report(invocation.payload());
        invocation.resolve(nullptr);
        finish(app);
    } else {
        // Unmatched commands return false; the report expects "no_such_command" to come back as a
        // not-found refusal.
        return false;
    }
    return true;
}

void run_bridge_scenario()
{
    auto main = framework_test::hidden_window("main", "bridge.html", 440, 465);
    // The window's inner size and the transparent setting are the conditions the page's report is
    // checked under.
    main.transparent = true;
    framework_test::end_after_seconds(60, "the page's report");
    Builder builder;
    builder.plugin(std::make_unique<ProbePlugin>()).invoke_handler(handle_bridge_command);
    framework_test::run_app(builder, framework_test::test_context({ main }));
}

} // namespace

TEST(Bridge, CarriesCallsAnswersRefusalsAndEventsBetweenPageAndBackend)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(run_bridge_scenario(), testing::ExitedWithCode(0), "probe shut down");
}
