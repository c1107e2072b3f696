#pragma once

#include "base/result.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// The user ids a program is started with.
struct UserIds {
    unsigned uid = 0;
    unsigned gid = 0;
    // The supplementary groups.
    std::vector<unsigned> groups;
};

// Where a started program's standard output and error go.
enum class ProgramOutput {
    // The caller's.
    Inherited,
    // Nowhere (/dev/null): a program that outlives the caller must not hold the caller's
    // pipes open, or whoever reads them waits for that program to end.
    Discarded,
};

// Who a started program runs as, and where.
struct ProgramIdentity {
    // Nothing keeps the caller's ids; switching needs root.
    std::optional<UserIds> ids;
    // "NAME=value" entries; nothing keeps the caller's environment.
    std::optional<std::vector<std::string>> environment;
    // The working folder; empty keeps the caller's. A folder that cannot be entered is left
    // as it is.
    std::string folder;
    // For start_program_as; run_program_as collects both.
    ProgramOutput output = ProgramOutput::Inherited;
};

// Starts the program file at path with arguments as identity says, its standard input empty
// and its standard output and error as identity says, and does not wait for it: an intermediate
// process that is reaped at once makes it init's child. Fails with the system's text when the
// ids cannot be taken or the program cannot be started.
Result<> start_program_as(ProgramIdentity const& identity, std::string const& path,
                          std::span<std::string const> arguments);

struct FinishedProgram {
    // The exit code, or 128 + the signal's number when a signal ended it.
    int exit_code = 0;
    std::string output;
    std::string errors;
};

// Runs the program file at path with arguments as identity says, its standard input empty, and
// waits for it, collecting its standard output and error. Fails with the system's text when it
// cannot be started.
Result<FinishedProgram> run_program_as(ProgramIdentity const& identity, std::string const& path,
                                       std::span<std::string const> arguments);

} // namespace platform
