#pragma once

#include "platform/elevation.h"

namespace test {

// Runs the package as it is, without asking: what root gets, for any user who runs the tests.
inline platform::ElevatedOutcome run_directly(std::string const& program,
                                              std::span<std::string const> arguments)
{
    auto outcome = platform::run_program_and_wait(program, arguments);
    if (auto const* exited = std::get_if<platform::ProgramExited>(&outcome))
        return *exited;
    return std::get<platform::ProgramNotStarted>(outcome);
}

} // namespace test
