#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// The CPU time (user and system) the process and its descendants have used so far, including
// their children that have ended and been waited for, in milliseconds.
double tree_cpu_ms(pid_t root);

// A program started in a process group of its own, with its standard input empty and its output
// in a file. Ends with the object: the group and every descendant get SIGTERM, then SIGKILL.
class StartedProgram {
  public:
    StartedProgram(std::vector<std::string> const& argv, std::filesystem::path const& output);
    ~StartedProgram();
    StartedProgram(StartedProgram&& other) noexcept;
    StartedProgram& operator=(StartedProgram&&) = delete;
    StartedProgram(StartedProgram const&) = delete;

    pid_t pid() const { return m_pid; }
    // Whether it has exited; its CPU time is then in cpu_ms().
    bool has_exited();
    // The CPU time of the program itself: from /proc while it runs, from its end after it exited.
    double cpu_ms();
    // Ends the program and everything it started; waits at most a few seconds for each step.
    void end();

  private:
    pid_t m_pid = -1;
    bool m_exited = false;
    double m_exit_cpu_ms = 0;
};

// Ends every StartedProgram that has not ended yet: for a benchmark that stops early.
void end_started_programs();

} // namespace bench
