/*
 * Starts programs in process groups of their own and ends them with everything they started. Each
 * StartedProgram registers its address in a static list, which a move updates and the destructor
 * clears, so end_started_programs can reach all of them. has_exited reaps the child with wait4 and
 * keeps its final CPU time. end signals the group and its descendants and polls until they are
 * gone. A moved-from or ended object holds pid -1, which has_exited and end treat as done.
 */
#include "tests/bench/support/process_tree.h"

#include "tests/bench/support/process_memory.h"
#include "tests/support/poll_until.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace bench {

static double rusage_ms(rusage const& usage)
{
    // E.g. 1 s and 500000 µs give 1500 ms.
    auto ms = [](timeval const& t) { return double(t.tv_sec) * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The programs not yet ended; the benchmarks use them from one thread.
static std::vector<StartedProgram*>& running_programs()
{
    static std::vector<StartedProgram*> programs;
    return programs;
}

void end_started_programs()
{
    // Iterates a copy, so changes to the list during the loop do not disturb it.
    auto programs = running_programs();
    for (auto* program : programs)
        program->end();
}

double tree_cpu_ms(pid_t root)
{
    double total = 0;
    for (auto const& process : process_tree_memory(root))
        total += process.cpu_ms;
    return total;
}

StartedProgram::StartedProgram(std::vector<std::string> const& argv,
                               std::filesystem::path const& output)
{
    std::vector<char*> pointers;
    // execvp needs a null-terminated array of mutable strings, hence the copy of argv.
    auto texts = argv;
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    std::fflush(nullptr);
    m_pid = fork();
    if (m_pid == 0) {
        // The group id equals the pid, so kill(-pid) reaches the program and whatever stays in its
        // group.
        setpgid(0, 0);
        int input = open("/dev/null", O_RDONLY);
        int log = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        dup2(input, 0);
        dup2(log, 1);
        dup2(log, 2);
        execvp(pointers[0], pointers.data());
        // Reached only when exec fails.
        _exit(127);
    }
    if (m_pid > 0)
        setpgid(m_pid, m_pid); // also here, so that the group exists before either side goes on
    running_programs().push_back(this);
}

StartedProgram::StartedProgram(StartedProgram&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1)), m_exited(other.m_exited),
      m_exit_cpu_ms(other.m_exit_cpu_ms)
{
    std::ranges::replace(running_programs(), &other, this);
}

StartedProgram::~StartedProgram()
{
    end();
    std::erase(running_programs(), this);
}

bool StartedProgram::has_exited()
{
    if (m_pid <= 0 || m_exited)
        return true;
    int status = 0;
    rusage usage {};
    // With WNOHANG this returns 0 while the child runs; a match reaps it, so its rusage is
    // available only this once and is kept.
    if (wait4(m_pid, &status, WNOHANG, &usage) == m_pid) {
        m_exited = true;
        m_exit_cpu_ms = rusage_ms(usage);
    }
    return m_exited;
}

double StartedProgram::cpu_ms()
{
    if (has_exited())
        return m_exit_cpu_ms;
    auto tree = process_tree_memory(m_pid);
    return tree.empty() ? 0 : tree.front().cpu_ms;
}

void StartedProgram::end()
{
    if (m_pid <= 0)
        return;
    using namespace std::chrono_literals;
    // The descendants too, by their ids: some leave the group (web processes in sandboxes).
    std::vector<pid_t> started;
    // Collected before any signal, while their parent links still lead to the program.
    for (auto const& process : process_tree_memory(m_pid))
        if (process.pid != m_pid)
            started.push_back(process.pid);
    auto alive = [](pid_t pid) { return !process_tree_memory(pid).empty(); };
    for (int signal : { SIGTERM, SIGKILL }) {
        if (!m_exited)
            kill(-m_pid, signal);
        for (auto pid : started)
            kill(pid, signal);
        // Polls every 5 ms for at most 5 s; if something is still alive after SIGTERM, the round
        // repeats with SIGKILL.
        auto gone = test::poll_until(
            [&] {
                if (!has_exited())
                    return false;
                for (auto pid : started)
                    if (alive(pid))
                        return false;
                return true;
            },
            5s, 5ms);
        if (gone)
            break;
    }
    m_pid = -1;
}

} // namespace bench
