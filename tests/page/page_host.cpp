#include "tests/page/page_host.h"

#include "app/manifest/manifest.h"
#include "setup/manifest/manifest.h"
#include "framework/app.h"
#include "framework/invocation.h"
#include "framework/page_table.h"
#include "tests/support/run_command.h"

#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace page_test {

using framework::Invocation;
using framework::Json;

namespace {

// The backend as the test scripts it. It lives on the UI thread, where every page call arrives.
struct ScriptedBackend {
    PageRun run;
    std::map<std::string, std::deque<Json>> answers;
    std::map<std::string, std::deque<Invocation>> held;
    Json calls = Json::array();
};

void answer_with(Json const& answer, Invocation& invocation)
{
    if (answer.contains("error"))
        invocation.reject(answer["error"]);
    else
        invocation.resolve(answer.value("ok", Json()));
}

void add_answers(ScriptedBackend& backend, std::string const& command, Json const& answers)
{
    for (auto const& answer : answers)
        backend.answers[command].push_back(answer);
}

void release_held(ScriptedBackend& backend, Invocation& invocation)
{
    auto command = invocation.string_argument("command");
    auto answer = invocation.argument("answer");
    if (!command || !answer)
        return invocation.reject(command ? answer.error() : command.error());
    auto& queue = backend.held[*command];
    if (queue.empty())
        return invocation.reject("no call of " + *command + " is held");
    auto held = std::move(queue.front());
    queue.pop_front();
    answer_with(*answer, held);
    invocation.resolve(nullptr);
}

// Runs xdotool on a worker, so that the UI thread hands each event to the page as it comes.
void send_input(Invocation& invocation)
{
    std::vector<std::string> argv { "xdotool" };
    for (auto const& argument : invocation.payload().value("args", Json::array()))
        argv.push_back(argument.is_string() ? argument.get<std::string>() : argument.dump());
    invocation.app().runtime().spawn(
        [argv = std::move(argv), invocation = std::move(invocation)] mutable {
            if (test::run_command(argv) != 0)
                return invocation.reject("xdotool failed");
            invocation.resolve(nullptr);
        });
}

// Prints what the driver found wrong and ends the run.
void finish(framework::App& app, Json const& failures)
{
    for (auto const& failure : failures)
        std::fprintf(stderr, "check failed: %s\n",
                     failure.is_string() ? failure.get<std::string>().c_str()
                                         : failure.dump().c_str());
    std::fflush(stderr);
    app.exit(failures.empty() ? 0 : 1);
}

// The commands through which the driver steers the backend and reads what the page called.
void handle_test_command(ScriptedBackend& backend, Invocation& invocation)
{
    auto& app = invocation.app();
    auto const& command = invocation.command();
    auto const& payload = invocation.payload();
    if (command == "test_scenario") {
        invocation.resolve(
            { { "name", backend.run.scenario }, { "textScale", backend.run.text_scale } });
    } else if (command == "test_answer") {
        add_answers(backend, payload.value("command", ""), payload.value("answers", Json::array()));
        invocation.resolve(nullptr);
    } else if (command == "test_release") {
        release_held(backend, invocation);
    } else if (command == "test_calls") {
        invocation.resolve(std::exchange(backend.calls, Json::array()));
    } else if (command == "test_emit") {
        app.emit(payload.value("event", ""), payload.value("payload", Json()));
        invocation.resolve(nullptr);
    } else if (command == "test_input") {
        send_input(invocation);
    } else if (command == "test_resize") {
        // A window of fixed size takes a new size while hidden, as the capture flow gives it.
        auto window = app.window(backend.run.window_label);
        window->hide();
        window->set_size(payload.value("width", 0u), payload.value("height", 0u));
        window->show();
        invocation.resolve(nullptr);
    } else if (command == "test_done") {
        invocation.resolve(nullptr);
        finish(app, payload.value("failures", Json::array()));
    } else {
        invocation.reject("unknown test command " + command);
    }
}

bool handle(ScriptedBackend& backend, Invocation& invocation)
{
    if (backend.run.backend && backend.run.backend(invocation))
        return true;
    auto const& command = invocation.command();
    if (command.starts_with("test_")) {
        handle_test_command(backend, invocation);
        return true;
    }
    backend.calls.push_back({ { "command", command }, { "args", invocation.payload() } });
    auto& queue = backend.answers[command];
    if (queue.empty()) {
        invocation.resolve(nullptr);
        return true;
    }
    auto answer = std::move(queue.front());
    queue.pop_front();
    if (answer.value("hold", false))
        backend.held[command].push_back(std::move(invocation));
    else
        answer_with(answer, invocation);
    return true;
}

// The program's own context with only the window under test, serving the test's pages.
framework::Context page_context(PageRun const& run)
{
    auto context = run.program == Program::Setup
        ? quillmark_setup::manifest::create_setup_context(*run.pages)
        : quillmark::manifest::create_main_context();
    std::vector<framework::WindowDefinition> windows;
    for (auto& window : context.windows) {
        if (window.label != run.window_label)
            continue;
        window.width = run.width;
        window.height = run.height;
        windows.push_back(std::move(window));
    }
    context.windows = std::move(windows);
    context.pages = run.pages;
    return context;
}

} // namespace

void run_page(PageRun run)
{
    g_timeout_add_seconds(
        run.time_limit_seconds,
        [](gpointer) -> gboolean {
            std::fprintf(stderr, "timed out waiting for the driver's report\n");
            std::fflush(nullptr);
            std::_Exit(124);
        },
        nullptr);
    auto backend = std::make_shared<ScriptedBackend>();
    backend->run = std::move(run);
    for (auto const& [command, answers] : backend->run.answers.items())
        add_answers(*backend, command, answers);

    // Read when the toolkit starts, as on a desktop whose text is scaled.
    setenv("GDK_DPI_SCALE", std::to_string(backend->run.text_scale).c_str(), 1);
    framework::Builder builder;
    if (backend->run.prepare)
        backend->run.prepare(builder);
    builder.invoke_handler(
        [backend](Invocation& invocation) { return handle(*backend, invocation); });
    // Input is sent to screen positions, so the window sits at the origin, shown and focused.
    builder.setup([backend](framework::App& app) -> Result<> {
        auto window = app.window(backend->run.window_label);
        window->set_position(0, 0);
        window->show();
        window->set_focus();
        return {};
    });
    char program[] = "page_tests";
    char* argv[] = { program, nullptr };
    auto app = builder.build(page_context(backend->run), 1, argv);
    if (!app) {
        std::fprintf(stderr, "build failed: %s\n", app.error().c_str());
        std::_Exit(2);
    }
    (*app)->run();
    std::abort(); // run() never returns; the compiler does not see that through the virtual call.
}

} // namespace page_test
