#pragma once

#include "base/result.h"
#include "framework/updater/updater.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace framework::updater {

// The package's command line after its path: the install mode's switch ("/S" quiet, "/P"
// passive, none for the full interface), then "/UPDATE", "/R", "/ARGS" and the program's own
// start arguments, so that the package restarts the updated program with them.
std::vector<std::string> package_arguments(Release const& release);

// Writes the verified package to a private temporary file (a new 0700 folder under TMPDIR or
// /tmp, the file 0700) and starts it as a program with package_arguments(), without waiting.
// The caller then ends the process. The running package keeps its file; it is removed when the
// start fails. Fails with "The update package could not be written: <os error>" or "The update
// package could not be started: <os error>", the OS error being its message, " (os error N)".
Result<> install_release(Release const& release, std::span<std::uint8_t const> package);

} // namespace framework::updater
