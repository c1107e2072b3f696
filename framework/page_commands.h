#pragma once

#include "base/result.h"
#include "framework/invocation.h"

#include <span>
#include <string_view>

namespace framework {

// Where a command body runs: answered on the UI thread before the handler returns, or as a
// task that reads its own arguments and answers later: on a worker of the async run time, or
// on its blocking pool for a body that waits on a server (which may never answer) and would
// keep a worker from the other tasks meanwhile.
enum class Runs { OnUiThread, AsTask, OnBlockingPool };

// One entry of a program's table of page commands.
struct PageCommand {
    std::string_view name;
    Runs runs;
    void (*body)(Invocation& invocation);
};

// A command handler's work over a table: runs the body of the command the invocation names
// (matched by exact, case-sensitive name), now or as a task that takes the invocation along, and
// returns true; false for any other name, which the framework then refuses.
bool run_page_command(std::span<PageCommand const> commands, Invocation& invocation);

// Answers a command that has no result: null on success, the error text otherwise.
void answer_null(Invocation& invocation, Result<> const& result);

} // namespace framework
