// The updater's road end to end: an installed Quillmark finds a newer signed package on the
// loopback update server, starts it and ends; the package installs and starts the program again
// with the arguments the old one had.
#include "tests/installer/sandbox.h"

#include "platform/process_scan.h"
#include "tests/e2e/support/input.h"
#include "tests/e2e/support/screen_pixels.h"
#include "tests/e2e/support/screenshots.h"
#include "tests/e2e/support/tray_program_test.h"
#include "tests/support/file_bytes.h"
#include "tests/support/poll_until.h"
#include "tests/support/release_publisher.h"

#include <algorithm>
#include <csignal>
#include <sys/stat.h>

namespace {

using namespace installer_test;
using namespace std::chrono_literals;

// The path the silent install puts the main program at. Processes are looked up by this path, and
// its inode shows whether the file was replaced.
constexpr char const* installed_program = "/opt/Quillmark/quillmark";

class UpdaterRoad : public e2e::TrayProgramTest {
  protected:
    // Entering the private machine can fail. When it does, the test is skipped rather than failed.
    void SetUp() override
    {
        if (!m_machine.enter())
            GTEST_SKIP() << "the package installs for all users and needs root and a private mount "
                            "namespace";
    }

    void TearDown() override
    {
        // Every process still running the installed program, old or restarted, is killed before
        // the base teardown and before the machine is left.
        for (auto const& process : platform::processes_running_program(installed_program))
            ::kill(process.pid, SIGKILL);
        e2e::TrayProgramTest::TearDown();
        m_machine.leave();
    }

    PrivateMachine m_machine;
    test::ReleasePublisher m_publisher;
};

// Gives the file's inode, or 0 when stat fails. Writing into an existing file keeps its inode, so
// a changed inode means a new file took the path.
ino_t inode_of(path const& file)
{
    struct stat status;
    return ::stat(file.c_str(), &status) == 0 ? status.st_ino : 0;
}

// /proc/<pid>/cmdline separates the arguments with NUL bytes and ends with one. Each NUL becomes a
// space, so the result looks like "/opt/Quillmark/quillmark --tray ", with a trailing space.
std::string command_line_of(int pid)
{
    auto text = test::file_bytes("/proc/" + std::to_string(pid) + "/cmdline");
    std::ranges::replace(text, '\0', ' ');
    return text;
}

} // namespace

TEST_F(UpdaterRoad, TheProgramFindsTheNewerPackageWhichInstallsAndStartsItAgain)
{
    auto installed = run(package_path(), { "/S", "/NS" });
    ASSERT_EQ(installed.exit_code, 0) << installed.errors;
    // The newer release offered by the server is this same package file, published under version
    // 2.2.0.
    m_publisher.publish("2.2.0", content(package_path()), "Быстрее сохраняет снимки.");
    // The update check is pointed at the publisher's loopback manifest, its signing public key and
    // its CA file.
    auto ready = start_ready(
        { .program = installed_program,
          .arguments = { "--tray" },
          .environment = {
              { "QUILLMARK_UPDATE_ENDPOINT", m_publisher.manifest_url() },
              { "QUILLMARK_UPDATE_PUBKEY", m_publisher.key.public_key_base64() },
              { "QUILLMARK_UPDATE_CA_FILE", m_publisher.server.ca_file().string() } } });
    ASSERT_TRUE(ready);
    auto& old_program = *ready->program;
    // Taken before the update, so a replaced program file can be told apart from the old one.
    auto before = inode_of(installed_program);

    // The background check finds the release and announces it in the settings window; its
    // dialog opens with "Позже" focused, "Обновить" comes next.
    auto window =
        windows().wait_for_window(e2e::settings_window_title, e2e::WindowState::Viewable, 60s);
    ASSERT_TRUE(window);
    ASSERT_TRUE(e2e::wait_for_page(*window));
    e2e::save_screenshot("updater-road-offered");
    e2e::press_key("Tab");
    e2e::press_key("space");

    EXPECT_EQ(old_program.wait_for_exit(60s), 0) << old_program.standard_error();
    std::vector<platform::RunningProcess> started;
    // Both conditions must hold: a process runs the installed path and the file's inode has
    // changed. Together they show the program was started from the newly installed file.
    ASSERT_TRUE(test::poll_until(
        [&] {
            started = platform::processes_running_program(installed_program);
            return !started.empty() && inode_of(installed_program) != before;
        },
        60s))
        << "the package did not install and start the program";
    ASSERT_EQ(started.size(), 1u);
    EXPECT_NE(started[0].pid, old_program.pid());
    EXPECT_EQ(command_line_of(started[0].pid), std::string(installed_program) + " --tray ");
    EXPECT_EQ(content(installed_program), content(packed_main_program()));
    // The package removed its own copy and the updater's folder.
    auto updater_folders = [] {
        // The package's own copy and the updater's folder live in /mnt/tmp under names starting
        // with "updater-". They are polled because they may go only after the program has started.
        std::vector<path> found;
        for (auto const& entry : std::filesystem::directory_iterator("/mnt/tmp"))
            if (entry.path().filename().string().starts_with("updater-"))
                found.push_back(entry.path());
        return found;
    };
    EXPECT_TRUE(test::poll_until([&] { return updater_folders().empty(); }, 20s))
        << testing::PrintToString(updater_folders());
}
