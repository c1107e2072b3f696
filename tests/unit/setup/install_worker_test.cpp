/*
 * Tests install_worker, which checks the screenshots folder and then copies the package into a
 * temporary folder of its own. It runs the package through the Installer's run_elevated, writes
 * the hand-over values and start-at-login, and records the installed program in State. The fixture
 * runs the package directly and reads the results back through the platform registry, the
 * package's argument log and the file system. Failure cases check that the steps after the failure
 * leave nothing behind. They also check that installed_exe keeps its earlier value and that the
 * temporary folder ends empty.
 */
#include "setup/install_worker.h"

#include "platform/registry.h"
#include "tests/support/file_bytes.h"
#include "tests/support/read_only_folder.h"
#include "tests/unit/setup/run_directly.h"
#include "tests/unit/app/settings_store_fixture.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using quillmark_setup::Choices;
using quillmark_setup::Installer;

namespace {

std::optional<platform::RegistryValue> user_value(std::string_view key, std::string_view name)
{
    // Gives nullopt when the key cannot be opened or the query fails, and otherwise the value if
    // it exists.
    auto opened = platform::open_registry_key(platform::RegistryRoot::CurrentUser, key,
                                              platform::RegistryAccess::Read);
    if (!opened)
        return std::nullopt;
    auto value = opened->query_value(name);
    return value ? *value : std::nullopt;
}

constexpr std::string_view run_key = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// A private home with its own temporary folder, and the stand-in installer package.
class InstallWorker : public SettingsStores {
  protected:
    InstallWorker()
    {
        std::filesystem::create_directories(m_dir / "tmp");
        m_env.set("TMPDIR", (m_dir / "tmp").string());
        m_env.set("STANDIN_PACKAGE_LOG", (m_dir / "package.log").string());
        m_package = test::file_bytes(QUILLMARK_STANDIN_PACKAGE);
        // The span points into m_package, which is declared before m_installer, so it is built
        // first and destroyed last.
        m_installer.package = { reinterpret_cast<std::uint8_t const*>(m_package.data()), m_package.size() };
        m_installer.run_elevated = test::run_directly;
    }

    Choices choices() const
    {
        // The install folder ends in "/" and contains a blank, and the screenshots folder contains
        // quotes, to check trimming and quoting.
        return { (m_dir / "opt/My Apps/Quillmark/").string(), "Control+Shift+KeyS",
                 (m_dir / "Shots \"new\"").string(), true, true };
    }
    std::string program() const { return (m_dir / "opt/My Apps/Quillmark/quillmark").string(); }
    Result<> install(Choices const& choices) { return quillmark_setup::install_worker(choices, m_state, m_installer); }

    bool temporary_folder_is_empty() const { return std::filesystem::is_empty(m_dir / "tmp"); }
    bool user_registry_exists() const { return std::filesystem::exists(m_dir / "user.reg"); }

    std::string m_package;
    Installer m_installer;
    quillmark_setup::State m_state;
};

} // namespace

TEST_F(InstallWorker, InstallsHandsTheChoicesOverAndRemembersTheProgram)
{
    auto installed = install(choices());
    ASSERT_TRUE(installed) << installed.error();
    // The folder comes without its trailing "/" as the last item, blanks and all.
    EXPECT_EQ(m_dir.read("package.log"),
              "/S\n/NS\n/D=" + (m_dir / "opt/My Apps/Quillmark").string() + "\n");
    EXPECT_EQ(m_state.installed_exe.copy(), program());
    EXPECT_EQ(user_value("Software\\Quillmark", "Hotkey"), platform::registry_text_value("Control+Shift+KeyS"));
    EXPECT_EQ(user_value("Software\\Quillmark", "Screenshots"), platform::registry_text_value(choices().folder));
    EXPECT_EQ(user_value("Software\\Quillmark", "Telemetry"), platform::registry_dword_value(1));
    // The Run value quotes the program path, so the blank survives, and adds --tray.
    EXPECT_EQ(user_value(run_key, "Quillmark"), platform::registry_text_value("\"" + program() + "\" --tray"));
    EXPECT_TRUE(std::filesystem::is_directory(choices().folder));
    EXPECT_TRUE(std::filesystem::is_empty(choices().folder)); // The probe file is gone.
    EXPECT_TRUE(temporary_folder_is_empty());
}

TEST_F(InstallWorker, WritesTelemetryOffAndDeletesTheRunValueWhenAutostartIsOff)
{
    for (int run = 0; run < 2; ++run) { // The second time there is no Run value to delete.
        SCOPED_TRACE(run);
        // The first round deletes an existing "old" Run value. The second starts from an empty
        // registry, where the deletion finds nothing and must still succeed.
        write_registry(std::string("[HKEY_CURRENT_USER\\") + std::string(run_key) + "]\n\"Quillmark\"=\"old\"\n");
        if (run == 1)
            write_registry("");
        auto c = choices();
        c.autostart = false;
        c.telemetry = false;
        auto installed = install(c);
        ASSERT_TRUE(installed) << installed.error();
        EXPECT_EQ(user_value("Software\\Quillmark", "Telemetry"), platform::registry_dword_value(0));
        EXPECT_EQ(user_value(run_key, "Quillmark"), std::nullopt);
    }
}

TEST_F(InstallWorker, FailsWhenStartAtLoginCannotBeSwitchedOff)
{
    // The read-only folder is a mount, which has to stay inside this test's own mount namespace.
    ASSERT_TRUE(test::enter_private_mounts());
    write_registry(std::string("[HKEY_CURRENT_USER\\") + std::string(run_key) + "]\n\"Quillmark\"=\"old\"\n");
    m_dir.write("config/autostart/Quillmark.desktop", "[Desktop Entry]\nType=Application\nExec=old\n");
    auto c = choices();
    c.autostart = false;
    std::optional<std::string> failure;
    {
        test::ReadOnlyFolder read_only(m_dir / "config/autostart");
        ASSERT_TRUE(read_only.made());
        auto installed = install(c);
        ASSERT_FALSE(installed) << "reported as done, while the session still starts the program";
        // The worker's error is the refusal that the read-only folder causes.
        EXPECT_EQ(installed.error(), read_only.refusal());
    }
    // The store still says what the session starts.
    EXPECT_EQ(user_value(run_key, "Quillmark"), platform::registry_text_value("old"));
    // Both the Run value and the desktop entry are unchanged, so they still agree with each other.
    EXPECT_EQ(m_dir.read("config/autostart/Quillmark.desktop"), "[Desktop Entry]\nType=Application\nExec=old\n");
}

TEST_F(InstallWorker, FailsWithTheTextOfTheRunAndTouchesNothingElse)
{
    m_dir.write("bin/pkexec", "#!/bin/sh\nexit \"$FAKE_PKEXEC\"\n");
    ::chmod((m_dir / "bin/pkexec").c_str(), 0755);
    struct Case {
        std::string_view name;
        std::string_view package_exit;
        bool program_installed;
        std::string_view pkexec; // Through a stand-in pkexec with this result; "" runs directly.
        std::string error;
    };
    // Exit codes from the package are reported, and pkexec results 126 and 127 both read as
    // refused permission. PATH without pkexec gives a start failure with code 2. A successful run
    // that leaves no program file gets its own text.
    Case const cases[] = {
        { "exit 5", "5", true, "", "Установка завершилась с кодом 5. Закройте Quillmark и попробуйте ещё раз." },
        { "exit 1", "1", true, "", "Установка завершилась с кодом 1. Закройте Quillmark и попробуйте ещё раз." },
        { "dismissed", "0", true, "126", "Установка отменена: разрешение администратора не предоставлено." },
        { "not authorized", "0", true, "127", "Установка отменена: разрешение администратора не предоставлено." },
        { "no pkexec", "0", true, "missing", "Не удалось запустить установку. Код ошибки: 2" },
        { "no program file", "0", false, "", "Не найден установленный файл Quillmark." },
    };
    // An earlier value, to show that no failure overwrites it.
    m_state.installed_exe.replace("/earlier/quillmark");
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        m_env.set("STANDIN_PACKAGE_EXIT", std::string(c.package_exit));
        m_env.set("STANDIN_PACKAGE_NO_PROGRAM", c.program_installed ? std::nullopt : std::optional<std::string>("1"));
        m_env.set("FAKE_PKEXEC", std::string(c.pkexec));
        // In the "missing" case PATH holds only the home folder, so pkexec cannot be found.
        m_env.set("PATH", c.pkexec == "missing" ? m_dir.path().string() : (m_dir / "bin").string() + ":/usr/bin:/bin");
        m_installer.run_elevated = c.pkexec.empty() ? test::run_directly : platform::run_through_pkexec;
        auto installed = install(choices());
        ASSERT_FALSE(installed);
        EXPECT_EQ(installed.error(), c.error);
        EXPECT_FALSE(user_registry_exists());
        EXPECT_EQ(m_state.installed_exe.copy(), "/earlier/quillmark");
        EXPECT_TRUE(temporary_folder_is_empty());
        // Removing the install folder lets the next case start from nothing.
        std::filesystem::remove_all(m_dir / "opt");
    }
}

TEST_F(InstallWorker, RefusesAScreenshotsFolderItCannotCreateOrWriteBeforeInstalling)
{
    m_dir.write("a file", "");
    auto c = choices();
    c.folder = (m_dir / "a file/Shots").string();
    auto installed = install(c);
    ASSERT_FALSE(installed);
    // A path under a regular file fails with ENOTDIR. Each folder error is prefixed with the
    // screenshots-folder text.
    EXPECT_EQ(installed.error(), "Нет доступа к папке скриншотов: Not a directory (os error 20)");
    // A 300-character name is longer than one path component may be, so creating it fails with
    // ENAMETOOLONG.
    c.folder = (m_dir / std::string(300, 'x')).string();
    installed = install(c);
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(), "Нет доступа к папке скриншотов: File name too long (os error 36)");

    auto const locked = m_dir / "locked";
    std::filesystem::create_directories(locked);
    std::string reason = "Permission denied (os error 13)";
    // Root ignores permission bits, so chmod cannot lock the folder for it.
    if (::geteuid() == 0) {
        // Root may write into any folder that the file system lets it: a read-only mount it is,
        // in a mount namespace of this test's own.
        ASSERT_EQ(::unshare(CLONE_NEWNS), 0);
        // Propagation is made private first, so the bind mount does not reach the parent
        // namespace. A bind mount only becomes read-only through the second, remount step.
        ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
        ASSERT_EQ(::mount(locked.c_str(), locked.c_str(), nullptr, MS_BIND, nullptr), 0);
        ASSERT_EQ(::mount(nullptr, locked.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
        reason = "Read-only file system (os error 30)";
    } else {
        ::chmod(locked.c_str(), 0555);
    }
    c.folder = locked.string();
    installed = install(c);
    // The mount and the permissions are undone before the assertions, because a failing ASSERT
    // returns early and would otherwise leave a folder that cannot be removed.
    if (::geteuid() == 0)
        ::umount(locked.c_str()); // So that the temp dir can be removed.
    ::chmod(locked.c_str(), 0755);
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(), "Папка недоступна для записи: " + reason);
    // The check fails before anything else happens: there is no package run, no registry and no
    // recorded program.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "package.log"));
    EXPECT_FALSE(user_registry_exists());
    EXPECT_EQ(m_state.installed_exe.copy(), std::nullopt);
}

TEST_F(InstallWorker, FailsWhenTheTemporaryFolderCannotBeMade)
{
    // Making the temporary folder inside a folder that does not exist fails with ENOENT, and the
    // package never runs.
    m_env.set("TMPDIR", (m_dir / "no such folder").string());
    auto installed = install(choices());
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(), "No such file or directory (os error 2)");
    EXPECT_FALSE(std::filesystem::exists(m_dir / "package.log"));
}

TEST_F(InstallWorker, GivesEveryRunATemporaryFolderOfItsOwn)
{
    // A folder of the same name that somebody prepared is never used.
    m_installer.run_elevated = [&](std::string const& program, std::span<std::string const> arguments) {
        // The runner sees the copied package. Its folder must sit directly under TMPDIR, carry the
        // process id and a further suffix in its name, be private to the user (0700), and hold
        // exactly the package's bytes.
        auto folder = std::filesystem::path(program).parent_path();
        EXPECT_EQ(folder.parent_path(), m_dir / "tmp");
        EXPECT_TRUE(folder.filename().string().starts_with("Quillmark-setup-" + std::to_string(::getpid()) + "-"));
        struct stat status;
        EXPECT_EQ(::stat(folder.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u);
        EXPECT_EQ(test::file_bytes(program), m_package);
        return test::run_directly(program, arguments);
    };
    auto installed = install(choices());
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_TRUE(temporary_folder_is_empty());
}
