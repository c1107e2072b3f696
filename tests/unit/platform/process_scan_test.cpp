#include "platform/process_scan.h"

#include "tests/support/poll_until.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// A copy of sleep(1) under another name, running until the test ends.
class RunningCopy {
  public:
    explicit RunningCopy(std::filesystem::path const& program) : m_program(program)
    {
        std::filesystem::copy_file("/bin/sleep", program);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::execl(program.c_str(), program.c_str(), "60", nullptr);
            ::_exit(127);
        }
        // Until exec has happened the child still runs the test's own program file.
        EXPECT_TRUE(test::poll_until(
            [&] {
                return std::filesystem::read_symlink("/proc/" + std::to_string(m_pid) + "/exe") ==
                       program;
            },
            5s))
            << "the copy did not start";
    }
    ~RunningCopy()
    {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    int pid() const { return m_pid; }

  private:
    std::filesystem::path m_program;
    int m_pid = 0;
};

bool lists(std::vector<platform::RunningProcess> const& found, int pid)
{
    return std::ranges::any_of(found, [&](auto const& process) { return process.pid == pid; });
}

} // namespace

TEST(ProcessScan, FindsAProgramByPathAndByNameWithItsOwner)
{
    test::TempDir dir;
    RunningCopy copy(dir / "quillmark");

    auto by_path = platform::processes_running_program(dir / "quillmark");
    ASSERT_TRUE(lists(by_path, copy.pid()));
    auto const& process = *std::ranges::find(by_path, copy.pid(), &platform::RunningProcess::pid);
    EXPECT_EQ(process.owner_uid, ::getuid());
    EXPECT_EQ(process.program_path, (dir / "quillmark").string());
    EXPECT_FALSE(process.program_file_gone);

    EXPECT_TRUE(lists(platform::processes_named("quillmark"), copy.pid()));
    EXPECT_FALSE(lists(platform::processes_named("quillmar"), copy.pid()));
    EXPECT_FALSE(lists(platform::processes_running_program(dir / "other"), copy.pid()));
    // A path through a symbolic link names the same file.
    std::filesystem::create_directory_symlink(dir.path(), dir / "link");
    EXPECT_TRUE(lists(platform::processes_running_program(dir / "link" / "quillmark"), copy.pid()));
}

TEST(ProcessScan, FindsAProgramWhoseFileWasReplacedOrDeleted)
{
    enum class Change { RenamedOver, Deleted };
    for (auto change : { Change::RenamedOver, Change::Deleted }) {
        SCOPED_TRACE(change == Change::RenamedOver ? "renamed over" : "deleted");
        test::TempDir dir;
        RunningCopy copy(dir / "quillmark");
        if (change == Change::RenamedOver) {
            dir.write("quillmark.new", "#!/bin/sh\n");
            std::filesystem::rename(dir / "quillmark.new", dir / "quillmark");
        } else {
            std::filesystem::remove(dir / "quillmark");
        }
        auto found = platform::processes_running_program(dir / "quillmark");
        ASSERT_TRUE(lists(found, copy.pid()));
        EXPECT_TRUE(std::ranges::find(found, copy.pid(), &platform::RunningProcess::pid)
                        ->program_file_gone);
        EXPECT_TRUE(lists(platform::processes_named("quillmark"), copy.pid()));
    }
}

TEST(ProcessScan, LeavesOutTheCallerAndEndedProcesses)
{
    auto own = std::filesystem::read_symlink("/proc/self/exe");
    EXPECT_FALSE(lists(platform::processes_running_program(own), ::getpid()));

    test::TempDir dir;
    std::filesystem::copy_file("/bin/true", dir / "quillmark");
    auto pid = ::fork();
    if (pid == 0) {
        ::execl((dir / "quillmark").c_str(), "quillmark", nullptr);
        ::_exit(127);
    }
    // An ended child that is not yet reaped is a zombie: it holds no file.
    siginfo_t info;
    ASSERT_EQ(::waitid(P_PID, pid, &info, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(lists(platform::processes_named("quillmark"), pid));
    ::waitpid(pid, nullptr, 0);
}
