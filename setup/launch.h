#pragma once

#include "base/result.h"
#include "setup/state.h"

namespace quillmark_setup {

// Starts the installed main program: first every running process of this user whose program
// file has the installed program's name ("quillmark") is killed (failures ignored), so that the
// new start takes the handed-over settings; then the program starts with no arguments, not waited for. Fails with
// "Сначала завершите установку" before a successful install, and with the system's text when the
// program cannot be started.
Result<> launch_installed_program(State& state);

} // namespace quillmark_setup
