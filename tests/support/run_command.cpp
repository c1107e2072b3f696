/*
 * Spawns a program with posix_spawnp, optionally collects its standard output through a pipe, and
 * turns how it ended into an exit status.
 */
#include "tests/support/run_command.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace test {

int run_command(std::vector<std::string> const& argv, std::string* output)
{
    // posix_spawnp takes non-const char pointers, so the arguments are copied and pointed into;
    // the trailing null ends the list.
    std::vector<std::string> texts = argv;
    std::vector<char*> pointers;
    for (auto& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);

    int pipe_ends[2] = { -1, -1 };
    // O_CLOEXEC keeps both pipe ends out of the child except the dup2 copy on descriptor 1. The
    // parent closes its write end after spawning, so read sees end of file once the child's output
    // closes.
    if (output != nullptr && pipe2(pipe_ends, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output != nullptr)
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
    pid_t pid = 0;
    int error = posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output != nullptr) {
        close(pipe_ends[1]);
        char buffer[4096];
        ssize_t count = 0;
        // Reading stops at end of file or on any error but EINTR, and is skipped altogether when
        // the spawn failed.
        while (error == 0 && ((count = read(pipe_ends[0], buffer, sizeof buffer)) > 0 ||
                              (count < 0 && errno == EINTR)))
            if (count > 0)
                output->append(buffer, static_cast<std::size_t>(count));
        close(pipe_ends[0]);
    }
    if (error != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    // A child ended by a signal gives -1, the same as one that could not start.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace test
