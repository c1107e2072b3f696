/*
 * Turns the setup page's five command names into handlers, and keeps the window from closing
 * during an install. Handlers marked to run on the UI thread answer at once; install and browse
 * run as tasks and move their slow work onto the runtime's blocking pool with run_blocking. The
 * shared State's installing flag ties them together: install sets it for as long as the worker
 * runs, and both the close command and the window's close request check it before exiting. Launch
 * reads the program path that a finished install left in State.
 */
#include "setup/commands.h"

#include "setup/defaults.h"
#include "setup/install_worker.h"
#include "setup/launch.h"
#include "setup/state.h"
#include "setup/validation.h"

#include "framework/page_commands.h"
#include "base/scope_guard.h"
#include "platform/dialogs.h"

#include <array>
#include <string_view>

namespace quillmark_setup {

// Answers with the proposed choices serialized by choices_json; it never rejects, since
// setup_defaults cannot fail.
static void setup_defaults_command(framework::Invocation& invocation)
{
    invocation.resolve(choices_json(setup_defaults()));
}

static void setup_close_command(framework::Invocation& invocation)
{
    auto& app = invocation.app();
    // Exits only when no install holds the flag; during an install the call still resolves with
    // null, so the page gets an answer and the window stays.
    if (!app.state<State>().installing.is_set())
        app.exit(0);
    invocation.resolve(nullptr);
}

static void setup_launch_command(framework::Invocation& invocation)
{
    auto& app = invocation.app();
    auto launched = launch_installed_program(app.state<State>());
    // Exits with code 0 only after a successful start; a failed launch goes to answer_null, so the
    // page sees the error text and setup keeps running.
    if (launched)
        app.exit(0);
    framework::answer_null(invocation, launched);
}

static Result<> install(framework::App& app, Choices const& choices)
{
    // Validation runs before the flag is taken, so bad choices are refused without touching the
    // flag, even while another install runs.
    TRY(validate_choices(choices));
    auto& state = app.state<State>();
    // exchange returns the previous value: true means another install already holds the flag, and
    // this call returns before the guard exists, leaving the flag set.
    if (state.installing.exchange(true))
        return fail("Установка уже выполняется");
    // Clears the flag on every return after this point, a failing worker included, so a failed
    // install can be retried and the window can be closed again.
    ScopeGuard clear_flag([&] { state.installing.exchange(false); });
    auto const& installer = app.state<Installer>();
    // The blocking job's Result becomes this function's result, and the guard clears the flag only
    // once it is back.
    return app.runtime().run_blocking<void>(
        [&] { return install_worker(choices, state, installer); });
}

static void setup_install_command(framework::Invocation& invocation)
{
    auto value = invocation.argument("value");
    // A missing "value" argument is rejected with the framework's own error; a value that does not
    // parse as choices gets the invalid-argument text naming this command and field.
    if (!value)
        return invocation.reject(value.error());
    auto choices = read_choices(*value);
    if (!choices)
        return invocation.reject(
            framework::invalid_argument_text(invocation.command(), "value", choices.error()));
    framework::answer_null(invocation, install(invocation.app(), *choices));
}

static void setup_browse_command(framework::Invocation& invocation)
{
    auto current = invocation.string_argument("current");
    if (!current)
        return invocation.reject(current.error());
    // The folder dialog blocks, so it runs on the blocking pool, starting from the path the page
    // sent.
    auto chosen = invocation.app().runtime().run_blocking<std::optional<std::string>>(
        [&] -> Result<std::optional<std::string>> {
            return platform::choose_folder_dialog(*current, "");
        });
    // A failed job is answered like a cancel.
    if (!chosen || !*chosen)
        return invocation.resolve(nullptr);
    // Two dereferences: the job's Result, then the optional folder the user picked.
    invocation.resolve(std::move(**chosen));
}

using framework::PageCommand;
using framework::Runs;

// run_page_command finds handlers by name here; Runs decides whether a handler runs on the UI
// thread or as a task.
static constexpr std::array commands {
    PageCommand { "setup_close", Runs::OnUiThread, setup_close_command },
    PageCommand { "setup_browse", Runs::AsTask, setup_browse_command },
    PageCommand { "setup_launch", Runs::OnUiThread, setup_launch_command },
    PageCommand { "setup_install", Runs::AsTask, setup_install_command },
    PageCommand { "setup_defaults", Runs::OnUiThread, setup_defaults_command },
};

bool setup_invoke_handler(framework::Invocation& invocation)
{
    return framework::run_page_command(commands, invocation);
}

void guard_close_while_installing(framework::App& app, framework::Window&,
                                  framework::WindowEvent const& event)
{
    // Every other kind of window event is ignored.
    if (event.kind != framework::WindowEvent::Kind::CloseRequested)
        return;
    // Same rule as setup_close: with the flag set the close is prevented; otherwise the whole
    // program exits, not just the window.
    if (app.state<State>().installing.is_set())
        event.close_request->prevent_close();
    else
        app.exit(0);
}

} // namespace quillmark_setup
