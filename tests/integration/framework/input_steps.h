#pragma once

// Real input through the X server, one step after another, to a page that calls "ready" once it
// listens and then reports what it gets with "seen" ({"what": a text}). Each step's input is
// sent once the previous step's last report has come; at the end every report must have come in
// the order the steps give. A report that a step does not expect (the default action of an
// event, say) still comes before the next step's, so it shows in that comparison.

#include "test_app.h"

#include "framework/ui_thread.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace framework_test {

struct InputStep {
    std::string input;                // xdotool's arguments
    std::vector<std::string> reports; // what the page reports of it, in order
};

struct InputScenario {
    std::string page;
    int width = 0;
    int height = 0;
    std::vector<InputStep> steps;
    // Runs in the setup hook, before the window is shown.
    std::function<void(framework::App&)> prepare = [](framework::App&) {};
    // Runs after the last step, before the scenario's outcome is decided.
    std::function<void()> check_at_end = [] {};
};

namespace input_steps_detail {

struct Run {
    InputScenario scenario;
    framework::App* app = nullptr;
    std::size_t step = 0;
    bool input_sent = false;
    std::vector<std::string> reports;
    std::size_t reports_before_step = 0;
};

inline Run run;

inline void finish_scenario()
{
    std::vector<std::string> expected;
    for (auto const& each : run.scenario.steps)
        expected.insert(expected.end(), each.reports.begin(), each.reports.end());
    checks.equal(run.reports, expected, "what the page got");
    run.scenario.check_at_end();
    finish(*run.app);
}

void start_step();

// A step ends once its input has been sent and the page has reported its last part.
inline void end_step_when_done()
{
    auto const& last = run.scenario.steps[run.step].reports.back();
    if (!run.input_sent || std::find(run.reports.begin() + std::ptrdiff_t(run.reports_before_step),
                                     run.reports.end(), last) == run.reports.end())
        return;
    if (++run.step == run.scenario.steps.size())
        return finish_scenario();
    start_step();
}

inline void start_step()
{
    auto const& step = run.scenario.steps[run.step];
    run.input_sent = false;
    run.reports_before_step = run.reports.size();
    // Shown when the scenario times out: where it waited.
    std::fprintf(stderr, "xdotool %s, waiting for \"%s\"\n", step.input.c_str(),
                 step.reports.back().c_str());
    run_xdotool(*run.app, step.input, [] {
        run.input_sent = true;
        end_step_when_done();
    });
}

inline bool handle_page(framework::Invocation& invocation)
{
    auto const& command = invocation.command();
    if (command == "ready") {
        invocation.resolve(nullptr);
        // The input starts once the window is on the screen.
        run_xdotool(*run.app, "search --sync --onlyvisible --name '^test main$'",
                    [] { start_step(); });
        return true;
    }
    if (command != "seen")
        return false;
    run.reports.push_back(invocation.payload().value("what", ""));
    invocation.resolve(nullptr);
    std::fprintf(stderr, "the page got %s\n", run.reports.back().c_str());
    if (run.step < run.scenario.steps.size())
        end_step_when_done();
    return true;
}

} // namespace input_steps_detail

// Shows the page in the window "main" at (100, 100) and runs the steps on it; ends the process
// as run_app does.
[[noreturn]] inline void run_input_steps(InputScenario scenario)
{
    using namespace input_steps_detail;
    end_after_seconds(60, "the page to get every press, release and key in turn");
    run.scenario = std::move(scenario);
    framework::Builder builder;
    builder.invoke_handler(handle_page).setup([](framework::App& app) -> Result<> {
        run.app = &app;
        run.scenario.prepare(app);
        auto window = app.window("main");
        window->set_position(100, 100);
        window->show();
        return {};
    });
    run_app(builder, test_context({ hidden_window("main", run.scenario.page, run.scenario.width,
                                                  run.scenario.height) }));
}

} // namespace framework_test
