#pragma once

#include "framework/page_commands.h"

#include <span>
#include <string_view>

namespace quillmark {

// The program's page commands, matched by exact, case-sensitive name.
std::span<framework::PageCommand const> page_commands();

// The application's command handler: runs a known command's body (now or as a task) and
// returns true; false for any other name, which the framework then refuses.
bool invoke_handler(framework::Invocation& invocation);

// Answers the package version of the manifest as text.
void app_version_command(framework::Invocation& invocation);

}
