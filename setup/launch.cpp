#include "setup/launch.h"

#include "platform/process.h"
#include "platform/process_scan.h"

#include <csignal>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

namespace quillmark_setup {

static constexpr auto end_wait_limit = std::chrono::seconds(3);

static std::vector<int> running_programs_named(std::string_view name)
{
    auto const user = ::getuid();
    std::vector<int> pids;
    for (auto const& process : platform::processes_named(name)) {
        if (process.owner_uid == user)
            pids.push_back(process.pid);
    }
    return pids;
}

// A killed program lets go of its single-instance lock only once it has ended: a new start
// before that would hand over to the dying one. So the kill is waited for, within a bound.
static void kill_running_programs_named(std::string_view name)
{
    auto pids = running_programs_named(name);
    for (int pid : pids)
        (void)::kill(pid, SIGKILL);
    auto const deadline = std::chrono::steady_clock::now() + end_wait_limit;
    while (!pids.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pids = running_programs_named(name);
    }
}

Result<> launch_installed_program(State& state)
{
    auto program = state.installed_exe.copy();
    if (!program)
        return fail("Сначала завершите установку");
    // The installed program's file name: "quillmark".
    kill_running_programs_named(std::string_view(*program).substr(program->rfind('/') + 1));
    return platform::start_program(*program, {});
}

} // namespace quillmark_setup
