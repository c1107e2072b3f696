#include "platform/elevation.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

static constexpr int pkexec_dismissed = 126;
static constexpr int pkexec_not_authorized = 127;

static std::string absolute_program_path(std::string const& program)
{
    if (program.starts_with('/'))
        return program;
    std::vector<char> folder(4096);
    if (::getcwd(folder.data(), folder.size()) == nullptr)
        return program;
    return std::string(folder.data()) + "/" + program;
}

ElevatedOutcome run_as_administrator(std::string const& program,
                                     std::span<std::string const> arguments)
{
    if (::geteuid() != 0)
        return run_through_pkexec(program, arguments);
    // A path with "/" is never looked up in $PATH.
    auto outcome = run_program_and_wait(absolute_program_path(program), arguments);
    if (auto const* not_started = std::get_if<ProgramNotStarted>(&outcome))
        return *not_started;
    return std::get<ProgramExited>(outcome);
}

ElevatedOutcome run_through_pkexec(std::string const& program,
                                   std::span<std::string const> arguments)
{
    auto path = absolute_program_path(program);
    // pkexec would report a program it cannot run only as its own failure code, which also
    // means a refused authorization; and nobody should be asked for a program that cannot run.
    if (::access(path.c_str(), X_OK) != 0)
        return ProgramNotStarted { errno };
    struct stat status;
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
        return ProgramNotStarted { EACCES }; // What starting a folder gives.
    std::vector<std::string> words { path };
    words.insert(words.end(), arguments.begin(), arguments.end());
    auto outcome = run_program_and_wait("pkexec", words);
    if (auto const* not_started = std::get_if<ProgramNotStarted>(&outcome))
        return *not_started;
    int code = std::get<ProgramExited>(outcome).code;
    if (code == pkexec_dismissed || code == pkexec_not_authorized)
        return ElevationRefused {};
    return ProgramExited { code };
}

} // namespace platform
