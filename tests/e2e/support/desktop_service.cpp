/*
 * Runs a desktop program as a child process for as long as the object lives. The constructor
 * spawns it and polls a readiness condition, and the destructor ends and reaps it.
 * start_selection_owner builds that condition from the ownership of an X selection. Failures are
 * reported through gtest, not thrown, so an object can be left with m_pid at -1 or not running.
 */
#include "tests/e2e/support/desktop_service.h"

#include "tests/support/poll_until.h"

// Before the X headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include "tests/e2e/support/x_connection.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace e2e {

DesktopService::DesktopService(std::vector<std::string> argv, std::string what,
                               std::function<bool()> const& ready, std::chrono::seconds limit)
{
    // posix_spawnp takes a null-terminated char* array; these pointers point into argv, which
    // outlives the spawn call.
    std::vector<char*> pointers;
    for (auto& argument : argv)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard error is left inherited, so the service's messages still reach the test's output.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    int error = posix_spawnp(&m_pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        // Setting m_pid to -1 turns signal and the destructor into no-ops.
        m_pid = -1;
        ADD_FAILURE() << argv[0] << " could not be started: " << std::strerror(error);
        return;
    }
    m_running = test::poll_until(ready, limit);
    EXPECT_TRUE(m_running) << argv[0] << " did not " << what << " within " << limit.count() << " s";
}

void DesktopService::signal(int number) const
{
    if (m_pid > 0)
        kill(m_pid, number);
}

DesktopService::~DesktopService()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    // A window manager ended amid its work has been seen to hang in its signal handler.
    bool ended = test::poll_until([this] { return waitpid(m_pid, nullptr, WNOHANG) == m_pid; },
                                  std::chrono::seconds(10));
    if (ended)
        return;
    kill(m_pid, SIGKILL);
    // The loop repeats only while waitpid is interrupted by a signal; after SIGKILL, the blocking
    // wait reaps the child.
    while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

std::unique_ptr<DesktopService> start_selection_owner(std::vector<std::string> argv,
                                                      std::string what, char const* selection)
{
    // This connection is used only to poll the selection owner. The ready lambda captures it by
    // reference, which works because the constructor finishes polling before the connection is
    // closed.
    Display* display = open_test_display();
    if (display == nullptr) {
        ADD_FAILURE() << "the X display could not be opened";
        return nullptr;
    }
    // Passing False creates the atom if it does not exist yet, so the lookup works before the
    // service has claimed it.
    Atom atom = XInternAtom(display, selection, False);
    auto service = std::make_unique<DesktopService>(
        std::move(argv), std::move(what), [&] { return XGetSelectionOwner(display, atom) != None; });
    XCloseDisplay(display);
    return service;
}

} // namespace e2e
