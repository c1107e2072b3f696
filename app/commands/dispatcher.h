#pragma once

#include "framework/invocation.h"

#include <span>
#include <string_view>

namespace quillmark {

// Where a command body runs: answered on the UI thread before the dispatcher returns, or as a
// task on the async run time that reads its own arguments and answers later.
enum class Runs { OnUiThread, AsTask };

struct PageCommand {
    std::string_view name;
    Runs runs;
    void (*body)(framework::Invocation& invocation);
};

// The program's page commands, matched by exact, case-sensitive name.
std::span<PageCommand const> page_commands();

// The application's command handler: runs a known command's body (now or as a task) and
// returns true; false for any other name, which the framework then refuses.
bool invoke_handler(framework::Invocation& invocation);

// Answers the package version of the manifest as text.
void app_version_command(framework::Invocation& invocation);

}
