#pragma once

#include "base/result.h"
#include "framework/invocation.h"

#include <span>
#include <string_view>

namespace framework {

// Where a command body runs: answered on the UI thread before the handler returns, or as a
// task on the async run time that reads its own arguments and answers later.
enum class Runs { OnUiThread, AsTask };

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
