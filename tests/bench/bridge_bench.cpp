// Figures of the page bridge on a real application: start-up to first paint, the memory of the
// process tree with two windows loaded, a 13 MB answer reaching the page (built as JavaScript
// values, and as JSON text the page parses), a 13 MB argument reaching the backend, and event
// round trips. Run it inside tests/harness/x_session.sh; it prints figures and never fails on
// time.

#include "framework/app.h"
#include "framework/core_access_grant.h"
#include "tests/bench/support/process_memory.h"

#include "embedded/bench_bridge_pages.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using namespace framework;

namespace {

constexpr std::size_t big_length = 13'000'000;
constexpr int ping_count = 50;

// Wall-clock milliseconds, so that the "at" times the page sends in big_arrived and upload can be
// subtracted from or compared with them; the steady clock below is only for start-up figures.
double epoch_ms()
{
    using namespace std::chrono;
    return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

// Taken during static initialisation, before main runs, so every start-up figure counts from
// process start rather than from building the application.
auto const started = std::chrono::steady_clock::now();

double since_start_ms()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
        .count();
}

// Takes its vector by value so sorting leaves the caller's samples in arrival order; empty gives
// 0, and an even count takes the upper middle, e.g. {1,2,3,4} gives 3.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::ranges::sort(values);
    return values[values.size() / 2];
}

// One global record filled by the invoke handler and the setup callback; each vector gets one
// sample per run of its measurement.
struct Figures {
    double built_ms = 0;
    double setup_ms = 0;
    double painted_ms = 0;
    // Start of the latest big answer; big_arrived subtracts it from the page's arrival time, so
    // only one big answer may be outstanding at a time.
    double answered_at = 0;
    double answer_ui_ms = 0;
    std::vector<double> direct_ui, direct_total, text_ui, text_total, uploads;
    std::vector<double> pings;
    // Overwritten by each ping, which works because the next ping is sent only after the previous
    // pong arrives.
    double ping_sent_at = 0;
    int pings_done = 0;
};

Figures figures;

// Answers one 13 MB capture-like record, either as values or as JSON text, and notes how long the
// UI thread spent handing it to the engine.
void answer_big(Invocation& invocation, bool as_text)
{
    Json record { { "png", std::string(big_length, 'A') },
                  { "x", 0 },
                  { "y", 0 },
                  { "width", 3840 },
                  { "height", 2160 } };
    // The JSON text is written on the UI thread too, as a command answering text would.
    figures.answered_at = epoch_ms();
    // The text form resolves with a JSON string holding the dumped record, which the page must
    // parse itself; the other form hands over the object as values.
    invocation.resolve(as_text ? Json(record.dump()) : std::move(record));
    // Covers resolve and, for the text form, the dump before it.
    figures.answer_ui_ms = epoch_ms() - figures.answered_at;
    (as_text ? figures.text_ui : figures.direct_ui).push_back(figures.answer_ui_ms);
}

void send_ping(App& app)
{
    figures.ping_sent_at = epoch_ms();
    app.emit("ping", { { "sequence", figures.pings_done } });
}

void print_figures(double small_call)
{
    std::printf("bridge bench (medians)\n");
    std::printf("  start-up to application built  %8.1f ms\n", figures.built_ms);
    std::printf("  start-up to both pages loaded  %8.1f ms\n", figures.setup_ms);
    std::printf("  start-up to first paint        %8.1f ms\n", figures.painted_ms);
    std::printf("  small invoke round trip        %8.3f ms\n", small_call);
    std::printf(
        "  13 MB answer as values: UI thread %6.1f ms, answer to page holding it %6.1f ms\n",
        median(figures.direct_ui), median(figures.direct_total));
    std::printf(
        "  13 MB answer as JSON text:  UI thread %6.1f ms, answer to page holding it %6.1f ms\n",
        median(figures.text_ui), median(figures.text_total));
    std::printf("  13 MB argument, page call to backend holding it %6.1f ms\n",
                median(figures.uploads));
    std::printf("  emit round trip (emit to the page's answering call) %6.3f ms\n",
                median(figures.pings));
}

// Returns true once it has answered a command itself, and false for any command it does not
// recognise.
bool handle(Invocation& invocation)
{
    auto& app = invocation.app();
    auto const& command = invocation.command();
    auto const& payload = invocation.payload();
    if (command == "noop") {
        invocation.resolve(nullptr);
    } else if (command == "painted") {
        figures.painted_ms = since_start_ms();
        invocation.resolve(nullptr);
    } else if (command == "big" || command == "big_text") {
        answer_big(invocation, command == "big_text");
    } else if (command == "big_arrived") {
        // The total is filed under text when text_ui is ahead of text_total, meaning the latest
        // answer was big_text; otherwise it counts as a value answer.
        auto total = payload["at"].get<double>() - figures.answered_at;
        (figures.text_ui.size() > figures.text_total.size() ? figures.text_total
                                                            : figures.direct_total)
            .push_back(total);
        invocation.resolve(nullptr);
    } else if (command == "upload") {
        auto arrived = epoch_ms();
        figures.uploads.push_back(arrived - payload["at"].get<double>());
        invocation.resolve(nullptr);
    } else if (command == "start_pings") {
        // Resolved before the first ping, so the start_pings call completes before the event
        // reaches the page.
        invocation.resolve(nullptr);
        send_ping(app);
    } else if (command == "pong") {
        figures.pings.push_back(epoch_ms() - figures.ping_sent_at);
        invocation.resolve(nullptr);
        // pings_done starts at 0 and counts pongs, so exactly 50 round trips are sampled before
        // "finish" is emitted.
        if (++figures.pings_done < ping_count)
            send_ping(app);
        else
            app.emit("finish", nullptr);
    } else if (command == "page_figures") {
        invocation.resolve(nullptr);
        // The small invoke time is measured by the page and only printed here; the process exits
        // right after.
        print_figures(payload["smallCall"].get<double>());
        app.exit(0);
    } else {
        return false;
    }
    return true;
}

WindowDefinition window(std::string label, std::string url, bool visible)
{
    WindowDefinition definition;
    definition.label = std::move(label);
    definition.url = std::move(url);
    definition.title = "bench " + definition.label;
    definition.width = 440;
    definition.height = 465;
    definition.visible = visible;
    definition.decorations = false;
    return definition;
}

} // namespace

int main(int argc, char** argv)
{
    Context context;
    context.identifier = "org.example.bridge-bench";
    // The editor window stays hidden on an idle page, so the memory figure covers two loaded
    // windows while only one of them draws.
    context.windows = { window("main", "bench.html", true), window("editor", "idle.html", false) };
    context.security_policy = "default-src 'self'; script-src 'self'";
    context.pages = &bench::bridge_pages;
    std::array<std::string_view const, 2> labels { "editor", "main" };
    context.access = std::make_shared<AccessTable const>(core_default_access_table(labels));

    Builder builder;
    // The setup callback records its time and prints the process tree's PSS at that moment, which
    // is the two-windows memory figure.
    builder.invoke_handler(handle).setup([](App&) -> Result<> {
        figures.setup_ms = since_start_ms();
        std::printf("with two windows loaded:\n");
        bench::print_process_tree_pss(getpid());
        return {};
    });
    auto app = builder.build(std::move(context), argc, argv);
    if (!app) {
        std::fprintf(stderr, "build failed: %s\n", app.error().c_str());
        return 1;
    }
    // Recorded only after a successful build and before run, which does not return until exit.
    figures.built_ms = since_start_ms();
    (*app)->run();
}
