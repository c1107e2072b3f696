/*
 * Installs the real package of this build inside a Sandbox and checks everything that install
 * leaves behind. The fixture reads the package bytes once per test and points the Installer at
 * them. The first test runs install_worker with fixed choices, then checks the installed program,
 * the registry values, the autostart entry and the empty temporary folder. It also checks that
 * setup_defaults proposes the same choices again, and that launch_installed_program starts exactly
 * one instance with a window. A second test checks that the setup program file embeds the package
 * and links GTK 3 but nothing named webkit.
 */
#include "setup/defaults.h"
#include "setup/install_worker.h"
#include "setup/launch.h"

#include "platform/process_scan.h"
#include "tests/e2e/support/x_windows.h"
#include "tests/installer/sandbox.h"
#include "tests/support/file_bytes.h"
#include "tests/support/run_command.h"

#include <algorithm>
#include <csignal>
#include <functional>

namespace {

using namespace installer_test;

class SetupWithPackage : public Sandbox {
  protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        if (IsSkipped())
            return;
        m_package = test::file_bytes(installer_test::package_path());
        // The package view points into m_package's buffer, so m_package must stay unchanged while
        // m_installer is used; a skipped sandbox leaves both empty.
        m_installer.package = { reinterpret_cast<std::uint8_t const*>(m_package.data()), m_package.size() };
    }
    void TearDown() override
    {
        // Kills every process still running the installed program before the sandbox is torn down,
        // so a program started by the test does not outlive it.
        for (auto const& process : platform::processes_running_program("/opt/My Apps/Quillmark/quillmark"))
            ::kill(process.pid, SIGKILL);
        Sandbox::TearDown();
    }

    std::string m_package;
    quillmark_setup::Installer m_installer; // As the program runs it: with administrator rights.
    quillmark_setup::State m_state;
};

} // namespace

TEST_F(SetupWithPackage, InstallsTheRealPackageHandsOverTheChoicesAndStartsTheProgram)
{
    // The install folder ends with a slash, and the two flags are on and off.
    quillmark_setup::Choices const choices { "/opt/My Apps/Quillmark/", "Control+Shift+KeyS",
                                             "/mnt/home/Documents/Shots", true, false };
    auto installed = quillmark_setup::install_worker(choices, m_state, m_installer);
    ASSERT_TRUE(installed) << installed.error();

    auto const program = std::string("/opt/My Apps/Quillmark/quillmark");
    // The trailing slash of the chosen folder is not doubled when the program name is appended.
    EXPECT_EQ(m_state.installed_exe.copy(), program);
    EXPECT_EQ(installer_test::content(program), installer_test::content(installer_test::packed_main_program()));
    // The off flag is stored as dword 0, and the hotkey and folder are stored as given.
    EXPECT_EQ(registry_section(user_registry(), "Software\\Quillmark"),
              (std::vector<std::string> { "\"Hotkey\"=\"Control+Shift+KeyS\"",
                                          "\"Screenshots\"=\"/mnt/home/Documents/Shots\"",
                                          "\"Telemetry\"=dword:00000000" }));
    // The Run value quotes the program path, because it contains a blank, and adds --tray.
    EXPECT_EQ(registry_section(user_registry(), "Software\\Microsoft\\Windows\\CurrentVersion\\Run"),
              std::vector<std::string> { "\"Quillmark\"=\"\\\"" + program + "\\\" --tray\"" });
    EXPECT_TRUE(std::filesystem::exists(autostart_entry()));
    // No temporary files of the install may remain.
    EXPECT_TRUE(std::filesystem::is_empty("/mnt/tmp"));

    // A second setup proposes what this one chose, the folder read back from the package's
    // uninstall entry.
    auto proposed = quillmark_setup::setup_defaults();
    // Read back without the trailing slash that was chosen.
    EXPECT_EQ(proposed.install, "/opt/My Apps/Quillmark");
    EXPECT_EQ(proposed.hotkey, "Control+Shift+KeyS");
    EXPECT_EQ(proposed.folder, "/mnt/home/Documents/Shots");
    EXPECT_TRUE(proposed.autostart);
    EXPECT_FALSE(proposed.telemetry);

    auto launched = quillmark_setup::launch_installed_program(m_state);
    ASSERT_TRUE(launched) << launched.error();
    e2e::XWindows windows;
    // Waits until a window titled Quillmark is viewable, which shows that the started program is
    // up.
    auto window = windows.wait_for_window("Quillmark", e2e::WindowState::Viewable);
    ASSERT_TRUE(window);
    // Exactly one instance: the launch starts the program once.
    EXPECT_EQ(platform::processes_running_program(program).size(), 1u);
}

// The one file a person runs: it carries the installer package of this build, byte for byte, and
// nothing of WebKitGTK is among its load-time dependencies.
TEST(SetupProgramFile, CarriesThePackageAndLoadsWithoutWebkit)
{
    auto program = test::file_bytes(QUILLMARK_SETUP_PROGRAM);
    auto package = test::file_bytes(installer_test::package_path());
    // An empty package would be "found" at the start of any file, so the search would prove
    // nothing.
    ASSERT_FALSE(package.empty());
    // Looks for the package's exact bytes anywhere in the setup program file.
    auto found = std::search(program.begin(), program.end(),
                             std::boyer_moore_searcher(package.begin(), package.end()));
    EXPECT_NE(found, program.end());

    std::string libraries;
    ASSERT_EQ(test::run_command({ "ldd", QUILLMARK_SETUP_PROGRAM }, &libraries), 0);
    // ldd's output must name GTK 3 and must not contain the substring webkit, which is matched
    // case-sensitively.
    EXPECT_NE(libraries.find("libgtk-3"), std::string::npos) << libraries;
    EXPECT_EQ(libraries.find("webkit"), std::string::npos) << libraries;
}
