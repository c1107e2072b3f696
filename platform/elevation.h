#pragma once

#include "platform/process.h"

#include <span>
#include <string>
#include <variant>

namespace platform {

// The user was asked for administrator rights and did not grant them: the prompt was dismissed,
// or the authentication failed or was not allowed.
struct ElevationRefused {};

using ElevatedOutcome = std::variant<ProgramExited, ElevationRefused, ProgramNotStarted>;

// Runs a program with administrator (root) rights and waits for it to end, without a time limit.
// A process that already runs as root starts the program directly; any other goes through
// "pkexec" (found in $PATH), which asks the user, and whose own results for a dismissed prompt
// (126) and a refused authorization (127) are ElevationRefused. The program is named by its
// path; a relative one is taken from the current folder.
// ProgramNotStarted carries the error number when the program file cannot be run by this user
// (checked before pkexec is asked, so nobody is asked in vain), or when pkexec is missing.
// Under pkexec the program gets pkexec's clean environment (PKEXEC_UID names the user).
ElevatedOutcome run_as_administrator(std::string const& program,
                                     std::span<std::string const> arguments);

// The pkexec half of run_as_administrator, whoever runs it (root included).
ElevatedOutcome run_through_pkexec(std::string const& program,
                                   std::span<std::string const> arguments);

} // namespace platform
