#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace test {

// A second Xvfb of the test's own, for servers that the session's one is not (another size,
// extensions switched off), started through launcher (a command prefix) when one is given.
// Stopped at the end.
class ExtraXServer {
  public:
    explicit ExtraXServer(std::vector<std::string> const& extra_arguments,
                          std::vector<std::string> const& launcher = {})
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe2 failed";
            return;
        }
        // Only the write end goes to the server, which reports its display number on it.
        fcntl(fds[1], F_SETFD, 0);
        // -noreset keeps what a client painted after it disconnects.
        std::vector<std::string> arguments = launcher;
        std::vector<std::string> const server = { "Xvfb",      "-displayfd", std::to_string(fds[1]),
                                                  "-nolisten", "tcp",        "-noreset" };
        arguments.insert(arguments.end(), server.begin(), server.end());
        arguments.insert(arguments.end(), extra_arguments.begin(), extra_arguments.end());
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        int spawned = posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) {
            m_pid = -1;
            close(fds[0]);
            ADD_FAILURE() << "Xvfb could not be started";
            return;
        }
        std::string number;
        char c = 0;
        pollfd wait_for { fds[0], POLLIN, 0 };
        while (poll(&wait_for, 1, 30'000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
            number.push_back(c);
        close(fds[0]);
        if (number.empty())
            ADD_FAILURE() << "Xvfb did not report its display within 30 s";
        else
            m_display = ":" + number;
    }
    ~ExtraXServer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    ExtraXServer(ExtraXServer const&) = delete;
    ExtraXServer& operator=(ExtraXServer const&) = delete;

    // ":N", or empty when the server did not start.
    std::string const& display() const { return m_display; }

  private:
    pid_t m_pid = -1;
    std::string m_display;
};

} // namespace test
