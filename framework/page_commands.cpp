/*
 * Dispatches a page command by name from a table, running its body at once or moving the
 * invocation into a task on the run time; answer_null turns a result without a value into a null
 * answer or a rejection.
 */
#include "framework/page_commands.h"

#include "framework/app.h"

#include <algorithm>

namespace framework {

bool run_page_command(std::span<PageCommand const> commands, Invocation& invocation)
{
    auto found = std::ranges::find(commands, invocation.command(), &PageCommand::name);
    if (found == commands.end())
        return false;
    if (found->runs == Runs::OnUiThread) {
        found->body(invocation);
        return true;
    }
    auto& runtime = invocation.app().runtime();
    // The task takes the invocation along by move, so the body can answer after the handler has
    // returned.
    Task task = [body = found->body, call = std::move(invocation)]() mutable { body(call); };
    if (found->runs == Runs::OnBlockingPool)
        runtime.spawn_blocking(std::move(task));
    else
        runtime.spawn(std::move(task));
    return true;
}

void answer_null(Invocation& invocation, Result<> const& result)
{
    if (result)
        invocation.resolve(nullptr);
    else
        invocation.reject(result.error());
}

} // namespace framework
