/*
 * Starts the program under test as a child with posix_spawn, in a process group of its own. Its
 * standard input comes from /dev/null, and its output and errors go to files in m_folder. The
 * first waitpid status is kept in m_wait_status, and later calls reuse it. wait_for_exit blocks on
 * a pidfd until the child ends or the limit passes, and the destructor kills the whole group and
 * reaps the child when no one has yet.
 */
#include "tests/e2e/support/program.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace e2e {

namespace {

// This process's environment with the program's own changes.
std::vector<std::string> program_environment(ProgramOptions const& options)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view text = *entry;
        // For an entry without '=', find gives npos, and the whole text counts as the name.
        auto name = text.substr(0, text.find('='));
        bool changed = false;
        // An entry is dropped when its name appears in options.environment at all, even without a
        // value. The variable then stays unset, because only entries that have a value are added
        // back.
        for (auto const& [changed_name, value] : options.environment)
            changed |= changed_name == name;
        if (!changed)
            entries.emplace_back(text);
    }
    for (auto const& [name, value] : options.environment)
        if (value)
            entries.push_back(name + "=" + *value);
    return entries;
}

// The pointers point into the strings of texts, which must outlive the returned vector and stay
// unchanged. The final null ends the list, as exec expects.
std::vector<char*> pointers_to(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

std::filesystem::path program_path()
{
    return QUILLMARK_PROGRAM;
}

Program::Program(ProgramOptions options)
{
    std::vector<std::string> argv { options.program.empty() ? program_path().string()
                                                            : options.program.string() };
    argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
    auto environment = program_environment(options);
    auto argv_pointers = pointers_to(argv);
    auto environment_pointers = pointers_to(environment);
    // Files rather than pipes: the child cannot block on a full pipe, and the text can still be
    // read after it has ended.
    auto output = (m_folder / "stdout").string();
    auto errors = (m_folder / "stderr").string();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!options.working_directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.working_directory.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own, so that everything it starts is ended with it.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group id 0 means the child's own pid, so the group's id equals m_pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    int error = posix_spawn(&m_pid, argv[0].c_str(), &actions, &attributes, argv_pointers.data(),
                            environment_pointers.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        // A pid of -1 marks a failed start, which the destructor and each waiting method check
        // first.
        m_pid = -1;
        ADD_FAILURE() << argv[0] << " could not be started: " << std::strerror(error);
    }
}

Program::~Program()
{
    if (m_pid <= 0)
        return;
    // A negative pid sends the signal to the whole group, including anything the program started.
    kill(-m_pid, SIGKILL);
    if (!m_wait_status)
        reap(0);
}

bool Program::reap(int options)
{
    int status = 0;
    pid_t reaped = 0;
    // Waits again only when a signal interrupted the wait.
    while ((reaped = waitpid(m_pid, &status, options)) < 0 && errno == EINTR) {
    }
    // With WNOHANG, a child that still runs gives 0, which is not m_pid, so reap returns false.
    if (reaped != m_pid)
        return false;
    m_wait_status = status;
    return true;
}

bool Program::is_running()
{
    if (m_pid <= 0 || m_wait_status)
        return false;
    return !reap(WNOHANG);
}

std::optional<int> Program::wait_for_exit(std::chrono::milliseconds limit)
{
    if (m_pid <= 0)
        return std::nullopt;
    if (!m_wait_status) {
        // glibc 2.36 declares pidfd_open without C linkage; the system call is the same.
        int pidfd = int(syscall(SYS_pidfd_open, m_pid, 0));
        if (pidfd < 0) {
            ADD_FAILURE() << "pidfd_open: " << std::strerror(errno);
            return std::nullopt;
        }
        pollfd ended { pidfd, POLLIN, 0 };
        int ready = 0;
        auto deadline = std::chrono::steady_clock::now() + limit;
        do {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // The time left is recomputed on each retry and never goes below zero, so an
            // interrupted poll does not stretch the limit.
            ready = poll(&ended, 1, int(std::max(left.count(), std::int64_t(0))));
        } while (ready < 0 && errno == EINTR);
        close(pidfd);
        // poll gives 1 once the pidfd becomes readable, which means the process has ended; 0 means
        // the limit passed.
        if (ready != 1) {
            ADD_FAILURE() << "the program still runs after " << limit.count()
                          << " ms; its standard error:\n"
                          << standard_error();
            return std::nullopt;
        }
        reap(0);
    }
    if (!m_wait_status)
        return std::nullopt;
    if (WIFSIGNALED(*m_wait_status)) {
        ADD_FAILURE() << "the program was ended by signal " << WTERMSIG(*m_wait_status)
                      << "; its standard error:\n"
                      << standard_error();
        return std::nullopt;
    }
    // Only the low 8 bits of the exit code remain: a child that calls exit(256) reads as 0.
    return WEXITSTATUS(*m_wait_status);
}

std::string Program::standard_output() const
{
    return m_folder.read("stdout");
}

std::string Program::standard_error() const
{
    return m_folder.read("stderr");
}

} // namespace e2e
