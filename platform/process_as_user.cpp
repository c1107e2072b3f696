#include "platform/process_as_user.h"

#include "base/unique_fd.h"
#include "platform/os_error.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <linux/close_range.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {


namespace {

// What the child needs, built before fork: after it, the child may not allocate.
struct PreparedStart {
    std::string path;
    std::vector<std::string> words;
    std::vector<char*> argv;
    std::vector<std::string> environment;
    std::vector<char*> envp;
    std::vector<gid_t> groups;
    ProgramIdentity const* identity = nullptr;

    char* const* environment_pointers() const
    {
        return identity->environment ? const_cast<char* const*>(envp.data()) : environ;
    }
};

void prepare(PreparedStart& start, ProgramIdentity const& identity, std::string const& path,
             std::span<std::string const> arguments)
{
    start.identity = &identity;
    start.path = path;
    start.words.push_back(path);
    start.words.insert(start.words.end(), arguments.begin(), arguments.end());
    for (auto& word : start.words)
        start.argv.push_back(word.data());
    start.argv.push_back(nullptr);
    if (identity.environment) {
        start.environment = *identity.environment;
        for (auto& entry : start.environment)
            start.envp.push_back(entry.data());
        start.envp.push_back(nullptr);
    }
    if (identity.ids)
        start.groups.assign(identity.ids->groups.begin(), identity.ids->groups.end());
}

void report_error(int fd, int error)
{
    [[maybe_unused]] auto written = ::write(fd, &error, sizeof error);
}

// Runs in the child between fork and exec: only async-signal-safe calls. output and errors of
// -1 keep the caller's descriptors.
[[noreturn]] void exec_prepared(PreparedStart const& start, int report_fd, int output, int errors)
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    int empty_input = ::open("/dev/null", O_RDONLY);
    if (empty_input < 0 || ::dup2(empty_input, 0) < 0 || (output >= 0 && ::dup2(output, 1) < 0) ||
        (errors >= 0 && ::dup2(errors, 2) < 0)) {
        report_error(report_fd, errno);
        _exit(127);
    }
    if (auto const& ids = start.identity->ids) {
        // Groups first: once the user id is given up, they can no longer be changed.
        if (::setgroups(start.groups.size(), start.groups.data()) != 0 || ::setgid(ids->gid) != 0 ||
            ::setuid(ids->uid) != 0) {
            report_error(report_fd, errno);
            _exit(127);
        }
    }
    if (!start.identity->folder.empty()) [[maybe_unused]]
        auto entered = ::chdir(start.identity->folder.c_str());
    // Descriptors that other libraries opened without close-on-exec stay out of the program.
    syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
    execve(start.path.c_str(), start.argv.data(), start.environment_pointers());
    report_error(report_fd, errno);
    _exit(127);
}

// The child's report of a failed start: nothing when the pipe closed without one (the exec
// went through).
Result<> read_report(int fd)
{
    int error = 0;
    ssize_t count;
    do {
        count = ::read(fd, &error, sizeof error);
    } while (count < 0 && errno == EINTR);
    if (count == sizeof error)
        return fail(os_error_text(error));
    return {};
}

void wait_for(pid_t pid, int* status)
{
    while (::waitpid(pid, status, 0) < 0 && errno == EINTR) {
    }
}

// Reads both pipes to their ends, whichever has data.
void collect(int output_fd, int errors_fd, std::string& output, std::string& errors)
{
    pollfd fds[] = { { output_fd, POLLIN, 0 }, { errors_fd, POLLIN, 0 } };
    std::string* targets[] = { &output, &errors };
    int open = 2;
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            auto count = ::read(fds[i].fd, buffer, sizeof buffer);
            if (count > 0) {
                targets[i]->append(buffer, static_cast<std::size_t>(count));
            } else if (count == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

} // namespace

Result<> start_program_as(ProgramIdentity const& identity, std::string const& path,
                          std::span<std::string const> arguments)
{
    PreparedStart start;
    prepare(start, identity, path, arguments);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return fail(last_os_error_text());
    UniqueFd report_read(report[0]);
    UniqueFd report_write(report[1]);

    pid_t intermediate = ::fork();
    if (intermediate < 0)
        return fail(last_os_error_text());
    if (intermediate == 0) {
        pid_t child = ::fork();
        if (child < 0) {
            report_error(report[1], errno);
            _exit(127);
        }
        if (child == 0) {
            int nowhere =
                identity.output == ProgramOutput::Discarded ? ::open("/dev/null", O_WRONLY) : -1;
            exec_prepared(start, report[1], nowhere, nowhere);
        }
        _exit(0);
    }
    report_write.reset();
    wait_for(intermediate, nullptr);
    return read_report(report_read.get());
}

Result<FinishedProgram> run_program_as(ProgramIdentity const& identity, std::string const& path,
                                       std::span<std::string const> arguments)
{
    PreparedStart start;
    prepare(start, identity, path, arguments);
    int report[2], output[2], errors[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return fail(last_os_error_text());
    UniqueFd report_read(report[0]), report_write(report[1]);
    if (::pipe2(output, O_CLOEXEC) != 0)
        return fail(last_os_error_text());
    UniqueFd output_read(output[0]), output_write(output[1]);
    if (::pipe2(errors, O_CLOEXEC) != 0)
        return fail(last_os_error_text());
    UniqueFd errors_read(errors[0]), errors_write(errors[1]);

    pid_t child = ::fork();
    if (child < 0)
        return fail(last_os_error_text());
    if (child == 0)
        exec_prepared(start, report[1], output[1], errors[1]);
    report_write.reset();
    output_write.reset();
    errors_write.reset();

    FinishedProgram finished;
    auto started = read_report(report_read.get());
    if (started)
        collect(output_read.get(), errors_read.get(), finished.output, finished.errors);
    int status = 0;
    wait_for(child, &status);
    TRY(started);
    finished.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return finished;
}

} // namespace platform
