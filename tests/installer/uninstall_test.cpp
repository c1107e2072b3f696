// The installed uninstaller run without its confirm page: what it removes, and what it leaves.
#include "tests/installer/sandbox.h"

#include "installer/payload.h"
#include "platform/process_as_user.h"
#include "platform/process_scan.h"
#include "platform/registry.h"
#include "tests/support/poll_until.h"

#include <csignal>
#include <fstream>

namespace {

using namespace installer_test;
using namespace std::chrono_literals;

constexpr char const* uninstaller = "/opt/Quillmark/uninstall";
constexpr char const* uninstall_key =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillmark";
constexpr char const* run_key = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Fixture with one installation per test, plus user data around it that the uninstaller must leave
// alone.
class Uninstall : public Sandbox {
  protected:
    // An installation with launchers, autostart, an "Installer Language", data folders and
    // things of the user's own beside them.
    void SetUp() override
    {
        Sandbox::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The install must succeed for any expectation below to mean anything.
        ASSERT_EQ(install({ "/S" }).exit_code, 0);
        set_user_value(run_key, "Quillmark", "\"/opt/Quillmark/quillmark\" --tray");
        // The same value line that leftovers_test expects in the user's registry file after an
        // interactive or passive install.
        set_user_value("Software\\tessaranvik\\Quillmark", "Installer Language", "1049");
        // The last folder is the user's own: its settings.json must survive every uninstall.
        for (auto const* folder : { "/mnt/home/.config/tech.tessaranvik.quillmark",
                                    "/mnt/home/.local/share/tech.tessaranvik.quillmark",
                                    "/mnt/home/.local/share/Quillmark" })
            std::filesystem::create_directories(folder);
        std::ofstream("/mnt/home/.local/share/Quillmark/settings.json") << "{}";
        // Written into the screenshots folder the install made, so the file is the user's data
        // inside it.
        std::ofstream("/mnt/home/Documents/Quillmark/Screenshots/Screenshot-1.png") << "png";
        // A file of the user's inside the install folder; the folder has to stay for it.
        std::ofstream("/opt/Quillmark/notes.txt") << "mine";
        // A launcher the user pointed at another program is the user's.
        std::filesystem::create_directories("/usr/local/share/applications/Quillmark");
        std::ofstream("/usr/local/share/applications/Quillmark/Quillmark.desktop")
            << "[Desktop Entry]\nType=Application\nName=Mine\nExec=/usr/bin/true\n";
    }

    static bool has_key(platform::RegistryRoot root, std::string const& key)
    {
        // A key that cannot be opened for reading counts as absent.
        return platform::open_registry_key(root, key, platform::RegistryAccess::Read).has_value();
    }

    // What never goes: the user's own things.
    static void expect_the_users_things_stay()
    {
        EXPECT_EQ(content("/opt/Quillmark/notes.txt"), "mine");
        EXPECT_EQ(content("/mnt/home/.local/share/Quillmark/settings.json"), "{}");
        EXPECT_EQ(content("/mnt/home/Documents/Quillmark/Screenshots/Screenshot-1.png"), "png");
        EXPECT_NE(content("/usr/local/share/applications/Quillmark/Quillmark.desktop")
                      .find("Exec=/usr/bin/true"),
                  std::string::npos);
        // The two lines are the Hotkey and Screenshots values that kept_hand_over lists.
        EXPECT_EQ(registry_section(user_registry(), "Software\\Quillmark").size(), 2u)
            << "the hand-over values stay";
    }
};

} // namespace

TEST_F(Uninstall, RemovesTheProgramItsLaunchersAndAutostartButNoData)
{
    struct Case {
        std::vector<std::string> arguments;
        bool update;
    };
    Case const cases[] = {
        { { "/S" }, false },
        // Passive: the progress page alone, closing by itself.
        { { "/P" }, false },
        // Update mode: only the program's files and the uninstall entry.
        { { "/S", "/UPDATE" }, true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        // Leaves the machine and enters a fresh one, which installs again, so each case uninstalls
        // its own installation.
        TearDown();
        SetUp();
        auto done = run(uninstaller, c.arguments);
        ASSERT_EQ(done.exit_code, 0) << done.errors;

        // The program's files go in every case, update mode included.
        for (auto const* file : { "quillmark", "quillmark.png", "uninstall" })
            EXPECT_FALSE(std::filesystem::exists(path("/opt/Quillmark") / file)) << file;
        EXPECT_FALSE(has_key(platform::RegistryRoot::LocalMachine, uninstall_key));
        // Only update mode keeps the launchers, the autostart entry and the single Run value.
        EXPECT_EQ(std::filesystem::exists(menu_entry()), c.update);
        EXPECT_EQ(std::filesystem::exists(desktop_entry()), c.update);
        EXPECT_EQ(std::filesystem::exists(autostart_entry()), c.update);
        EXPECT_EQ(registry_section(user_registry(), run_key).size(), c.update ? 1u : 0u);
        // Without "Удалить данные приложения" the data and the installer's keys stay.
        EXPECT_TRUE(
            has_key(platform::RegistryRoot::LocalMachine, "Software\\tessaranvik\\Quillmark"));
        // The one line is the Installer Language value that SetUp wrote.
        EXPECT_EQ(registry_section(user_registry(), "Software\\tessaranvik\\Quillmark").size(), 1u);
        EXPECT_TRUE(std::filesystem::exists("/mnt/home/.config/tech.tessaranvik.quillmark"));
        EXPECT_TRUE(std::filesystem::exists("/mnt/home/.local/share/tech.tessaranvik.quillmark"));
        expect_the_users_things_stay();
    }
}

TEST_F(Uninstall, RemovesTheInstallFolderWhenNothingElseIsInIt)
{
    // With the user's file gone, the install folder holds nothing beyond the installation, so the
    // folder itself may go.
    std::filesystem::remove("/opt/Quillmark/notes.txt");
    // Run in place for another folder, as the package runs an earlier version's uninstaller.
    std::filesystem::copy_file(uninstaller, "/mnt/tmp/uninstall");
    auto done = run("/mnt/tmp/uninstall", { "/S", "_?=/opt/Quillmark" });
    ASSERT_EQ(done.exit_code, 0) << done.errors;
    EXPECT_FALSE(std::filesystem::exists("/opt/Quillmark"));
}

TEST_F(Uninstall, ThatCannotCloseTheRunningProgramRemovesNothing)
{
    // Another user's program, seen from an uninstaller that is root only in a user namespace of
    // its own.
    std::filesystem::copy_file("/bin/sleep", "/opt/Quillmark/quillmark",
                               std::filesystem::copy_options::overwrite_existing);
    platform::ProgramIdentity nobody;
    nobody.ids = platform::UserIds { .uid = 65534, .gid = 65534, .groups = { 65534 } };
    ASSERT_TRUE(platform::start_program_as(nobody, "/opt/Quillmark/quillmark",
                                           std::vector<std::string> { "60" }));
    // The uninstaller must find the process, so the test waits until the scan lists it.
    ASSERT_TRUE(test::poll_until(
        [] { return !platform::processes_running_program("/opt/Quillmark/quillmark").empty(); },
        10s));

    // Root only inside its own user namespace, the uninstaller cannot signal the other user's
    // process.
    auto done = run("/usr/bin/unshare", { "--user", "--map-root-user", uninstaller, "/S" });
    // This fixture has no TearDown that ends processes, so the sleeping program is killed here,
    // before the checks.
    for (auto const& process : platform::processes_running_program("/opt/Quillmark/quillmark"))
        ::kill(process.pid, SIGKILL);
    EXPECT_EQ(done.exit_code, 2) << done.errors;
    EXPECT_EQ(done.output, "Нет прав на закрытие Quillmark, закройте его и попробуйте снова\n");
    // Exit code 2 with nothing removed: the uninstaller, the menu entry and the uninstall key all
    // remain.
    EXPECT_TRUE(std::filesystem::exists(uninstaller));
    EXPECT_TRUE(std::filesystem::exists(menu_entry()));
    EXPECT_TRUE(has_key(platform::RegistryRoot::LocalMachine, uninstall_key));
}

TEST_F(Uninstall, APackageOrUninstallerCutShortIsDamagedAndRemovesNothing)
{
    auto const package = content(package_path());
    // The engine's length as installer::elf_program_length reads it from the package's leading
    // program; the cuts below are measured from it.
    auto const engine_size = installer::elf_program_length(
        std::span(reinterpret_cast<std::uint8_t const*>(package.data()), package.size()));
    ASSERT_TRUE(engine_size);
    auto const installed = content(uninstaller);
    // Overwrites the file and makes it executable, so the same path serves every case.
    auto write_program = [](path const& file, std::string const& bytes) {
        std::ofstream(file, std::ios::binary) << bytes;
        std::filesystem::permissions(file, std::filesystem::perms(0755));
    };
    struct Case {
        char const* what;
        std::string bytes;
        std::vector<std::string> arguments;
    };
    // Each cut, near the engine's end, inside the trailer or inside the uninstaller's mark, must
    // be refused as a damaged package.
    Case const cases[] = {
        { "the package cut at the engine's end", package.substr(0, *engine_size), { "/S" } },
        { "the same for the install folder", package.substr(0, *engine_size),
          { "/S", "_?=/opt/Quillmark" } },
        { "the package cut one byte short of the engine's end",
          package.substr(0, *engine_size - 1), { "/S" } },
        { "the package cut one byte past the engine", package.substr(0, *engine_size + 1),
          { "/S" } },
        { "the package cut 24 bytes past the engine", package.substr(0, *engine_size + 24),
          { "/S" } },
        { "the package cut inside its trailer", package.substr(0, package.size() - 20), { "/S" } },
        { "the uninstaller cut inside its mark", installed.substr(0, installed.size() - 1),
          { "/S", "_?=/opt/Quillmark" } },
        { "the uninstaller cut one byte past the engine", installed.substr(0, *engine_size + 1),
          { "/S", "_?=/opt/Quillmark" } },
    };
    // The loop reuses one installation from SetUp. A case that removed anything would also fail
    // every later case.
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + testing::PrintToString(c.arguments));
        write_program("/mnt/tmp/quillmark-2.1.0-linux-x86_64.run", c.bytes);
        auto done = run("/mnt/tmp/quillmark-2.1.0-linux-x86_64.run", c.arguments);
        // Exit code 2 and the damaged-package line on standard error for every cut.
        EXPECT_EQ(done.exit_code, 2);
        EXPECT_EQ(done.errors,
                  "Пакет установки повреждён или загружен не полностью. Загрузите его заново.\n");
        // Everything the fixture installed is still in place after each refused run.
        for (auto const* file : { "quillmark", "quillmark.png", "uninstall" })
            EXPECT_TRUE(std::filesystem::exists(path("/opt/Quillmark") / file)) << file;
        EXPECT_TRUE(has_key(platform::RegistryRoot::LocalMachine, uninstall_key));
        EXPECT_EQ(registry_section(user_registry(), run_key).size(), 1u);
        EXPECT_TRUE(std::filesystem::exists(autostart_entry()));
        EXPECT_TRUE(std::filesystem::exists(menu_entry()));
        EXPECT_TRUE(std::filesystem::exists(desktop_entry()));
    }
}

TEST_F(Uninstall, AnUnmarkedUninstallerOfAnEarlierInstallRemovesItsInstallationOnly)
{
    // Installs made before the uninstaller carried its mark wrote the engine alone.
    auto const package = content(package_path());
    // The package layout gives the engine's size. The uninstaller is then overwritten with those
    // bytes alone, as installs without a mark wrote it.
    auto const layout = installer::package_layout(
        std::span(reinterpret_cast<std::uint8_t const*>(package.data()), package.size()));
    ASSERT_TRUE(layout);
    std::ofstream(uninstaller, std::ios::binary | std::ios::trunc)
        << package.substr(0, layout->engine_size);

    // A copy of it elsewhere is no uninstaller: such a file is a download cut short.
    std::filesystem::copy_file(uninstaller, "/mnt/tmp/uninstall");
    auto copy = run("/mnt/tmp/uninstall", { "/S", "_?=/opt/Quillmark" });
    EXPECT_EQ(copy.exit_code, 2);
    EXPECT_TRUE(has_key(platform::RegistryRoot::LocalMachine, uninstall_key));

    // Run in place, the same file removes the program, itself, the uninstall key and the autostart
    // entry.
    auto done = run(uninstaller, { "/S" });
    ASSERT_EQ(done.exit_code, 0) << done.errors;
    EXPECT_FALSE(std::filesystem::exists("/opt/Quillmark/quillmark"));
    EXPECT_FALSE(std::filesystem::exists(uninstaller));
    EXPECT_FALSE(has_key(platform::RegistryRoot::LocalMachine, uninstall_key));
    EXPECT_FALSE(std::filesystem::exists(autostart_entry()));
}
