// A Quillmark that runs while the package replaces it, and the program the package starts.
#include "tests/installer/sandbox.h"

#include "platform/process_as_user.h"
#include "platform/process_scan.h"
#include "tests/e2e/support/program.h"
#include "tests/e2e/support/x_windows.h"
#include "tests/support/file_bytes.h"
#include "tests/support/poll_until.h"

#include <csignal>
#include <sys/stat.h>

namespace {

using namespace installer_test;
using namespace std::chrono_literals;

constexpr char const* installed_program = "/opt/Quillmark/quillmark";

// Returns 0 when stat fails. The tests compare inodes to tell a file that was replaced by a new
// one from one rewritten in place.
ino_t inode_of(path const& file)
{
    struct stat status;
    return ::stat(file.c_str(), &status) == 0 ? status.st_ino : 0;
}

// /proc/<pid>/cmdline holds each argument followed by a NUL. For example "a\0--tray\0" gives {"a",
// "--tray"}, and an empty text gives no words.
std::vector<std::string> command_line_of(int pid)
{
    std::vector<std::string> words;
    auto text = test::file_bytes("/proc/" + std::to_string(pid) + "/cmdline");
    for (std::size_t begin = 0; begin < text.size();) {
        auto end = text.find('\0', begin);
        words.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return words;
}

// Fixture that starts programs, waits for the installed one and its window, and ends every process
// of the installed program when the test ends.
class RunningProgram : public Sandbox {
  protected:
    // This runs before Sandbox::TearDown leaves the private machine, while the installed path
    // still names the program these processes run.
    void TearDown() override
    {
        // The programs the package started belong to nobody else: they end with the test.
        for (auto const& process : platform::processes_running_program(installed_program))
            ::kill(process.pid, SIGKILL);
        m_programs.clear();
        Sandbox::TearDown();
    }

    // The fixture owns each started program. The returned reference stays valid until TearDown
    // clears the vector, because pushing more unique_ptrs does not move the objects.
    e2e::Program& start(path const& program, std::vector<std::string> arguments)
    {
        m_programs.push_back(std::make_unique<e2e::Program>(
            e2e::ProgramOptions { .program = program, .arguments = std::move(arguments) }));
        return *m_programs.back();
    }

    // The processes running the installed program, once there are some.
    std::vector<platform::RunningProcess> wait_for_installed_program()
    {
        std::vector<platform::RunningProcess> found;
        // An EXPECT, not an ASSERT, so on timeout the list comes back empty. Callers that need a
        // process check the size themselves.
        EXPECT_TRUE(test::poll_until(
            [&] {
                found = platform::processes_running_program(installed_program);
                return !found.empty();
            },
            20s))
            << "the installed program did not start";
        return found;
    }

    // Waits for windows by their title.
    e2e::XWindows m_windows;
    std::vector<std::unique_ptr<e2e::Program>> m_programs;
};

} // namespace

TEST_F(RunningProgram, IsClosedAndItsFileReplacedWithoutAQuestion)
{
    // The first install puts the program in place so that a second one has a running copy to
    // replace.
    ASSERT_EQ(install({ "/S", "/NS" }).exit_code, 0);
    auto& running = start(installed_program, { "--tray" });
    ASSERT_TRUE(m_windows.wait_for_window("Quillmark", e2e::WindowState::Exists))
        << running.standard_error();
    auto before = inode_of(installed_program);

    auto done = install({ "/S", "/NS" });
    EXPECT_EQ(done.exit_code, 0) << done.errors;
    // Nothing on standard output: the running program was closed without asking anything.
    EXPECT_EQ(done.output, "");
    EXPECT_FALSE(running.is_running());
    EXPECT_NE(inode_of(installed_program), before);
    EXPECT_EQ(content(installed_program), content(packed_main_program()));
}

TEST_F(RunningProgram, ThatIgnoresSigtermIsKilled)
{
    ASSERT_EQ(install({ "/S", "/NS" }).exit_code, 0);
    // The installed program becomes a build program that ignores SIGTERM, so the install can only
    // end it some other way.
    std::filesystem::copy_file(QUILLMARK_SIGTERM_IGNORING_PROGRAM, installed_program,
                               std::filesystem::copy_options::overwrite_existing);
    auto& stubborn = start(installed_program, {});
    // Wait until the process shows up under the installed path, so the second install is sure to
    // find it.
    ASSERT_TRUE(test::poll_until(
        [&] { return !platform::processes_running_program(installed_program).empty(); }, 10s));

    auto done = install({ "/S", "/NS" });
    EXPECT_EQ(done.exit_code, 0) << done.errors;
    EXPECT_FALSE(stubborn.is_running());
    EXPECT_EQ(content(installed_program), content(packed_main_program()));
}

TEST_F(RunningProgram, ThatThePackageMayNotSignalStopsTheInstallWithTheConsoleLine)
{
    ASSERT_EQ(install({ "/S", "/NS" }).exit_code, 0);
    // Another user's program, seen from a package that is root only in a user namespace of its
    // own: it may neither look at that program's file nor signal it.
    std::filesystem::copy_file("/bin/sleep", installed_program,
                               std::filesystem::copy_options::overwrite_existing);
    // Ids other than the test's own, so the started program belongs to another user.
    platform::ProgramIdentity nobody;
    nobody.ids = platform::UserIds { .uid = 65534, .gid = 65534, .groups = { 65534 } };
    ASSERT_TRUE(
        platform::start_program_as(nobody, installed_program, std::vector<std::string> { "60" }));
    // Only the wait matters here; the process list it returns is not used.
    wait_for_installed_program();
    // The file must be unchanged after the refused install.
    auto before = content(installed_program);

    std::vector<std::string> arguments = { "--user", "--map-root-user", package_path().string(),
                                           "/S", "/NS" };
    auto done = run("/usr/bin/unshare", arguments);
    EXPECT_EQ(done.exit_code, 2) << done.errors;
    // Standard output is no terminal here: the line comes without colour.
    EXPECT_EQ(done.output, "Нет прав на закрытие Quillmark, закройте его и попробуйте снова\n");
    EXPECT_EQ(content(installed_program), before);
}

TEST_F(RunningProgram, StartsAfterTheInstallWithTheArgumentsOfArgs)
{
    auto done = install({ "/S", "/NS", "/R", "/ARGS", "--tray" });
    ASSERT_EQ(done.exit_code, 0) << done.errors;
    auto started = wait_for_installed_program();
    ASSERT_EQ(started.size(), 1u);
    // The package starts the program as the user running the test, not as some other account.
    EXPECT_EQ(started[0].owner_uid, ::getuid());
    // Exactly the program's path and the words after /ARGS.
    EXPECT_EQ(command_line_of(started[0].pid),
              (std::vector<std::string> { installed_program, "--tray" }));
    auto window = m_windows.wait_for_window("Quillmark", e2e::WindowState::Exists);
    ASSERT_TRUE(window);
    // The window exists but is not viewable, as a program started with --tray should be.
    EXPECT_FALSE(window->viewable) << "started in the tray";
}
