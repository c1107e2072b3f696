/*
 * Checks platform::processes_running_program and platform::processes_named against real processes.
 * A renamed copy of sleep is found by its path, through a symbolic link and by its file name. It
 * is still found after its file is replaced or deleted, with program_file_gone set. RunningCopy
 * forks and execs such a copy, then kills and reaps it on destruction. The root-only cases use a
 * private mount namespace to tell a different file at the same path apart from the same file seen
 * from another namespace. The last case checks that the caller and a zombie are left out.
 */
#include "platform/process_scan.h"

#include "tests/support/poll_until.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// A copy of sleep(1) under another name, running until the test ends.
class RunningCopy {
  public:
    // Copies the program first, then forks. The child execs the copy with 60 so that it outlives
    // the test, and exits with 127 if exec fails.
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
                // Polls the child's exe link under /proc until it names the copy. Before exec it
                // still names the test binary, and a scan at that moment would miss the copy.
                return std::filesystem::read_symlink("/proc/" + std::to_string(m_pid) + "/exe") ==
                       program;
            },
            5s))
            << "the copy did not start";
    }
    // SIGKILL then waitpid, so neither a sleeping copy nor a zombie outlives the test.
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

// Whether any entry of found carries the given pid.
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
    // The ASSERT above guarantees that find lands on a real element, so dereferencing it is valid.
    auto const& process = *std::ranges::find(by_path, copy.pid(), &platform::RunningProcess::pid);
    EXPECT_EQ(process.owner_uid, ::getuid());
    EXPECT_EQ(process.program_path, (dir / "quillmark").string());
    EXPECT_FALSE(process.program_file_gone);

    EXPECT_TRUE(lists(platform::processes_named("quillmark"), copy.pid()));
    // A prefix of the name does not match; the whole name must be equal.
    EXPECT_FALSE(lists(platform::processes_named("quillmar"), copy.pid()));
    EXPECT_FALSE(lists(platform::processes_running_program(dir / "other"), copy.pid()));
    // A path through a symbolic link names the same file.
    std::filesystem::create_directory_symlink(dir.path(), dir / "link");
    // The path through the link is expected to match the copy, because both name the same file.
    EXPECT_TRUE(lists(platform::processes_running_program(dir / "link" / "quillmark"), copy.pid()));
}

TEST(ProcessScan, FindsAProgramWhoseFileWasReplacedOrDeleted)
{
    enum class Change { RenamedOver, Deleted };
    for (auto change : { Change::RenamedOver, Change::Deleted }) {
        SCOPED_TRACE(change == Change::RenamedOver ? "renamed over" : "deleted");
        test::TempDir dir;
        RunningCopy copy(dir / "quillmark");
        // Renaming over the path puts a new file there while the process keeps running the old
        // one. Deleting leaves no file at all. In both cases the process must still be listed,
        // with program_file_gone set.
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

// A sandbox of its own (a private mount namespace, as a container or an installer test has)
// whose own file at the same path runs there: a different program that only shares its path.
TEST(ProcessScan, LeavesOutAProgramOfTheSamePathInAnotherMountNamespace)
{
    // unshare(CLONE_NEWNS) and mount need root, so the test skips otherwise.
    if (::geteuid() != 0)
        GTEST_SKIP() << "a mount namespace of its own needs root";
    test::TempDir dir;
    std::filesystem::copy_file("/bin/sleep", dir / "quillmark");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    auto pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        // The child takes a mount namespace of its own and makes every mount private so nothing
        // propagates back. It then mounts an empty tmpfs over dir, so its quillmark is a different
        // file at the same path. Any failure exits with 126.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, nullptr) != 0)
            ::_exit(126);
        std::error_code error;
        std::filesystem::copy_file("/bin/sleep", dir / "quillmark", error);
        if (error)
            ::_exit(126);
        // Close-on-exec: the pipe ends when the program runs.
        ::fcntl(ready[1], F_SETFD, FD_CLOEXEC);
        ::execl((dir / "quillmark").c_str(), "quillmark", "60", nullptr);
        ::_exit(127);
    }
    ::close(ready[1]);
    char byte;
    // read returns 0 once every writer has closed the pipe: the parent closed its end, and the
    // child's end closes on exec. A child that exits early also closes it, which is why the end of
    // the test checks that the child was killed rather than exited.
    ASSERT_EQ(::read(ready[0], &byte, 1), 0) << "the sandboxed copy did not start";
    ::close(ready[0]);

    // Not listed by path nor by name: the file this process runs is not the file that
    // dir/quillmark names here.
    EXPECT_FALSE(lists(platform::processes_running_program(dir / "quillmark"), pid));
    EXPECT_FALSE(lists(platform::processes_named("quillmark"), pid));

    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the sandboxed copy ended by itself: " << status;
}

// The same file run from another mount namespace is the same program.
TEST(ProcessScan, FindsTheSameFileRunInAnotherMountNamespace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a mount namespace of its own needs root";
    test::TempDir dir;
    std::filesystem::copy_file("/bin/sleep", dir / "quillmark");
    auto pid = ::fork();
    if (pid == 0) {
        // The new namespace keeps the same mounts, so the path still leads to the same file and
        // the process must be listed.
        if (::unshare(CLONE_NEWNS) != 0)
            ::_exit(126);
        ::execl((dir / "quillmark").c_str(), "quillmark", "60", nullptr);
        ::_exit(127);
    }
    // With no pipe to wait on, the test polls until exec has happened and the scan lists the
    // process.
    EXPECT_TRUE(test::poll_until(
        [&] { return lists(platform::processes_running_program(dir / "quillmark"), pid); }, 5s));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

TEST(ProcessScan, LeavesOutTheCallerAndEndedProcesses)
{
    // The test's own program is running, yet the caller itself is never listed.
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
    // WNOWAIT waits for the child to end but leaves it unreaped, so the scan meets a zombie. The
    // waitpid below then reaps it.
    ASSERT_EQ(::waitid(P_PID, pid, &info, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(lists(platform::processes_named("quillmark"), pid));
    ::waitpid(pid, nullptr, 0);
}
