#pragma once

#include "tests/support/temp_dir.h"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;

// The program file of this build, as the tests start it.
std::filesystem::path program_path();

struct ProgramOptions {
    // Empty: the quillmark of this build.
    std::filesystem::path program {};
    std::vector<std::string> arguments {};
    // Set (a value) or removed (none) for the program only, over this process's environment,
    // which the test session gives (DISPLAY, the session bus, the private HOME and XDG folders).
    std::vector<std::pair<std::string, std::optional<std::string>>> environment {};
    // Empty: this process's own.
    std::filesystem::path working_directory {};
};

// The program under test (the quillmark of this build), started in a process group of its own,
// its standard input empty and its standard output and error written to files. At the end of
// the test the whole group (with the web processes it started) is killed.
class Program {
  public:
    explicit Program(ProgramOptions options = {});
    ~Program();
    Program(Program const&) = delete;
    Program& operator=(Program const&) = delete;

    pid_t pid() const { return m_pid; }
    // False once it has ended (it is then reaped and its status kept).
    bool is_running();
    // Waits for it to end and gives its exit code. When it still runs after limit, or a signal
    // ended it, the test fails with that and with its standard error, and the result is none.
    std::optional<int> wait_for_exit(std::chrono::milliseconds limit = 30s);

    // What it has written so far.
    std::string standard_output() const;
    std::string standard_error() const;

  private:
    bool reap(int options);

    test::TempDir m_folder;
    pid_t m_pid = -1;
    std::optional<int> m_wait_status;
};

} // namespace e2e
