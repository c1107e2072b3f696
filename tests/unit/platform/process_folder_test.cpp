#include "platform/process_folder.h"

#include "tests/support/poll_until.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// How the process that made the folder ends.
enum class Ending { Returns, Signal };

struct Case {
    char const* what;
    Ending ending;
    int signal;
    // Sent to the process's whole group, as a terminal or the end of a session sends it.
    bool to_group;
};

// A process of its own group that makes a folder, names it on its standard output (a pipe this
// test reads until every holder has closed it) and then ends as the case says: one that returns
// waits for the test to close go first, or its folder could go before the test has looked at it.
// The folder, or an empty path when the process could not make one.
struct Maker {
    pid_t pid = -1;
    int output = -1;
    int go = -1;
    std::filesystem::path folder;
};

Maker start_maker(Case const& c)
{
    int ends[2];
    int go[2];
    EXPECT_EQ(::pipe(ends), 0);
    EXPECT_EQ(::pipe(go), 0);
    Maker maker;
    maker.pid = ::fork();
    if (maker.pid == 0) {
        ::setpgid(0, 0);
        // A program ends by the signal whatever the test program inherited: a non-interactive
        // shell starts its background jobs with SIGINT and SIGQUIT ignored.
        if (c.ending == Ending::Signal)
            ::signal(c.signal, SIG_DFL);
        ::dup2(ends[1], 1);
        ::close(ends[0]);
        ::close(ends[1]);
        ::close(go[1]);
        auto folder = platform::create_process_folder("process-folder-test-");
        auto line = (folder ? *folder : std::string()) + "\n";
        (void)::write(1, line.data(), line.size());
        if (c.ending == Ending::Signal)
            while (true)
                ::pause();
        char byte;
        while (::read(go[0], &byte, 1) > 0) {
        }
        ::_exit(0);
    }
    ::close(ends[1]);
    ::close(go[0]);
    maker.output = ends[0];
    maker.go = go[1];
    std::string line;
    char c_read;
    while (::read(maker.output, &c_read, 1) == 1 && c_read != '\n')
        line += c_read;
    maker.folder = line;
    return maker;
}

// Whether the pipe's every writer has closed it: the maker and its helper.
bool output_closed(int output)
{
    ::fcntl(output, F_SETFL, O_NONBLOCK);
    char byte;
    return ::read(output, &byte, 1) == 0;
}

} // namespace

TEST(ProcessFolder, GoesWithEverythingInItHoweverTheProcessEnds)
{
    test::TempDir temporary;
    test::ScopedEnv env;
    env.set("TMPDIR", temporary.path().string());
    Case const cases[] = {
        { "an orderly end", Ending::Returns, 0, false },
        { "SIGTERM", Ending::Signal, SIGTERM, false },
        { "SIGTERM to the group", Ending::Signal, SIGTERM, true },
        { "SIGINT to the group", Ending::Signal, SIGINT, true },
        { "SIGHUP to the group", Ending::Signal, SIGHUP, true },
        { "SIGQUIT to the group", Ending::Signal, SIGQUIT, true },
        { "SIGKILL", Ending::Signal, SIGKILL, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        auto maker = start_maker(c);
        ASSERT_FALSE(maker.folder.empty());
        EXPECT_EQ(maker.folder.parent_path(), std::filesystem::canonical(temporary.path()));
        EXPECT_TRUE(maker.folder.filename().string().starts_with("process-folder-test-"));
        EXPECT_EQ(std::filesystem::status(maker.folder).permissions(),
                  std::filesystem::perms::owner_all);
        // What the process put there goes with it.
        std::filesystem::create_directories(maker.folder / "inner");
        std::ofstream(maker.folder / "inner/file") << "x";
        ::close(maker.go);
        if (c.ending == Ending::Signal)
            ::kill(c.to_group ? -maker.pid : maker.pid, c.signal);
        int status = 0;
        ASSERT_EQ(::waitpid(maker.pid, &status, 0), maker.pid);
        if (c.ending == Ending::Signal) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
        }
        EXPECT_TRUE(test::poll_until([&] { return !std::filesystem::exists(maker.folder); }, 10s));
        // The helper held no copy of the process's output.
        EXPECT_TRUE(test::poll_until([&] { return output_closed(maker.output); }, 10s));
        ::close(maker.output);
    }
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
}
