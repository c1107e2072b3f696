// The real package file run silently as root in a machine of its own: what it writes where, in
// which order, and what it leaves alone.
#include "tests/installer/sandbox.h"

#include "installer/payload.h"
#include "platform/registry.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scoped_current_folder.h"

#include <algorithm>
#include <fstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace installer_test;

// Wraps the text in double quotes the way the registry file shows a string value. Quotes inside
// are not escaped.
std::string quoted(std::string const& text)
{
    return "\"" + text + "\"";
}

// The uninstall entry as the package writes it for a folder, in its order.
std::vector<std::string> expected_uninstall_entry(std::string const& folder)
{
    // Whole kibibytes, rounded down by integer division: a 2,600,000-byte file counts as 2539.
    auto kilobytes = [](path const& file) { return std::filesystem::file_size(file) / 1024; };
    char size[17];
    // Eight lower-case hex digits, zero-padded, the way the dword value is written: a sum of 2600
    // becomes "00000a28".
    std::snprintf(size, sizeof size, "%08x",
                  static_cast<unsigned>(kilobytes(packed_main_program()) +
                                        kilobytes(path(folder) / "uninstall")));
    // Order matters because registry_section results are compared as whole vectors. Path values
    // carry escaped quotes around the folder.
    return {
        "\"MainBinaryName\"=\"quillmark\"",
        "\"DisplayName\"=\"Quillmark\"",
        "\"DisplayIcon\"=\"\\\"" + folder + "/quillmark\\\"\"",
        "\"DisplayVersion\"=\"2.1.0\"",
        "\"Publisher\"=\"tessaranvik\"",
        "\"InstallLocation\"=\"\\\"" + folder + "\\\"\"",
        "\"UninstallString\"=\"\\\"" + folder + "/uninstall\\\"\"",
        "\"NoModify\"=dword:00000001",
        "\"NoRepair\"=dword:00000001",
        "\"EstimatedSize\"=dword:" + std::string(size),
    };
}

constexpr char const* uninstall_key =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillmark";

class SilentInstall : public Sandbox {};

// The machine's own root, read-only while this lives (when it could be made so): a folder taken
// for the root would otherwise be written to.
struct ReadOnlyRoot {
    ReadOnlyRoot() = default;
    // Copies are deleted so that the remount is undone only once, by the object that made it.
    ReadOnlyRoot(ReadOnlyRoot const&) = delete;
    ReadOnlyRoot& operator=(ReadOnlyRoot const&) = delete;
    // Makes the root writable again only when the constructor's remount succeeded.
    ~ReadOnlyRoot()
    {
        if (made)
            ::mount(nullptr, "/", nullptr, MS_REMOUNT | MS_BIND, nullptr);
    }

    // Set as the object is built, by the read-only bind remount. It is false if the kernel
    // refused, and the tests that use this assert on it.
    bool const made =
        ::mount(nullptr, "/", nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
};

// A folder of the user's with a file of the user's in it, to start the package from:
// "/proc/self/cwd" is this folder to the package then.
path users_folder()
{
    // The path is fixed, so repeated calls reuse the folder and rewrite notes.txt. The tests
    // compare its listing with notes.txt alone.
    path const folder = "/mnt/start";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "notes.txt") << "the user's own";
    return folder;
}

// What a folder holds, by name.
std::vector<std::string> names_in(path const& folder)
{
    std::vector<std::string> names;
    for (auto const& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorted, because directory_iterator yields entries in no set order.
    std::ranges::sort(names);
    return names;
}

// The kernel's places mounted where a chroot has them, "/mnt/chroot/proc" and
// "/mnt/chroot/sys", while this lives.
struct ChrootSystemPlaces {
    ChrootSystemPlaces()
    {
        std::filesystem::create_directories("/mnt/chroot/proc");
        std::filesystem::create_directories("/mnt/chroot/sys");
        // made is true only when both mounts succeed, and && skips the sysfs mount once proc
        // fails.
        made = ::mount("proc", "/mnt/chroot/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC,
                       nullptr) == 0 &&
               ::mount("sysfs", "/mnt/chroot/sys", "sysfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
                       nullptr) == 0;
    }
    // Both are detached whether or not they were mounted. MNT_DETACH lets the unmount go through
    // even while something still uses them.
    ~ChrootSystemPlaces()
    {
        ::umount2("/mnt/chroot/sys", MNT_DETACH);
        ::umount2("/mnt/chroot/proc", MNT_DETACH);
    }
    ChrootSystemPlaces(ChrootSystemPlaces const&) = delete;
    ChrootSystemPlaces& operator=(ChrootSystemPlaces const&) = delete;

    bool made = false;
};

} // namespace

TEST_F(SilentInstall, WritesTheProgramTheRegistryValuesInOrderAndTheLaunchers)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string folder;
        bool launchers;
        bool hand_over;
    };
    // In the second case the folder arrives split as "/D=/opt/My" and "Apps/Quillmark", which the
    // package must join with a blank. The update case writes neither launchers nor the user's
    // values.
    Case const cases[] = {
        { { "/S" }, "/opt/Quillmark", true, true },
        // The setup program's call: no launchers, a folder with blanks given without quoting.
        { { "/S", "/NS", "/D=/opt/My", "Apps/Quillmark" }, "/opt/My Apps/Quillmark", false, true },
        { { "/S", "/UPDATE" }, "/opt/Quillmark", false, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        // Each case gets a fresh sandbox. The first TearDown undoes the one the test fixture had
        // already set up.
        TearDown();
        SetUp();
        auto done = install(c.arguments);
        ASSERT_EQ(done.exit_code, 0) << done.errors;
        // A silent run prints nothing on standard output.
        EXPECT_EQ(done.output, "");

        path folder = c.folder;
        // The installed program is byte for byte the one packed in the package.
        EXPECT_EQ(content(folder / "quillmark"), content(packed_main_program()));
        // Masking with perms::all drops set-id and sticky bits before the comparison with 0755.
        EXPECT_EQ(std::filesystem::status(folder / "quillmark").permissions() &
                      std::filesystem::perms::all,
                  std::filesystem::perms(0755));
        // Bytes 1 to 3 of a PNG file's signature spell "PNG".
        EXPECT_EQ(content(folder / "quillmark.png").substr(1, 3), "PNG");
        // The uninstaller is the package's engine with the uninstaller's mark.
        auto package = content(package_path());
        // package_layout finds where the engine ends in the package bytes. marked_uninstaller
        // turns that engine prefix into the expected contents of the uninstaller.
        auto layout = installer::package_layout(
            std::span(reinterpret_cast<std::uint8_t const*>(package.data()), package.size()));
        ASSERT_TRUE(layout);
        auto uninstaller = installer::marked_uninstaller(std::span(
            reinterpret_cast<std::uint8_t const*>(package.data()), layout->engine_size));
        EXPECT_EQ(content(folder / "uninstall"),
                  std::string(uninstaller.begin(), uninstaller.end()));
        EXPECT_EQ(std::vector<path>(std::filesystem::directory_iterator(folder), {}).size(), 3u)
            << "nothing but the three files, no file half written beside them";

        // The default value, shown as @, holds the install folder in quotes.
        EXPECT_EQ(registry_section(machine_registry(), "Software\\tessaranvik\\Quillmark"),
                  std::vector<std::string> { "@=" + quoted(c.folder) });
        EXPECT_EQ(registry_section(machine_registry(), uninstall_key),
                  expected_uninstall_entry(c.folder));

        // Both launchers exist only for the plain install; "/NS" and "/UPDATE" write neither.
        EXPECT_EQ(std::filesystem::exists(menu_entry()), c.launchers);
        EXPECT_EQ(std::filesystem::exists(desktop_entry()), c.launchers);
        // No menu subfolder is made; that is where the earlier-installation test puts an older
        // menu entry.
        EXPECT_FALSE(std::filesystem::exists("/usr/local/share/applications/Quillmark"));
        if (c.launchers) {
            for (auto const& entry : { menu_entry(), desktop_entry() }) {
                auto text = content(entry);
                EXPECT_NE(text.find("\nExec=" + c.folder + "/quillmark\n"), std::string::npos)
                    << text;
                EXPECT_NE(text.find("\nIcon=" + c.folder + "/quillmark.png\n"), std::string::npos)
                    << text;
                EXPECT_NE(text.find("\nStartupWMClass=tech.tessaranvik.quillmark\n"),
                          std::string::npos)
                    << text;
            }
        }

        std::vector<std::string> hand_over;
        // Only the first two cases hand values to the user. For the update the user's section
        // stays absent, which compares equal to an empty vector.
        if (c.hand_over)
            hand_over = { "\"Hotkey\"=\"PrintScreen\"",
                          "\"Screenshots\"=\"/mnt/home/Documents/Quillmark/Screenshots\"" };
        EXPECT_EQ(registry_section(user_registry(), "Software\\Quillmark"), hand_over);
        EXPECT_EQ(std::filesystem::is_directory(home() / "Documents/Quillmark/Screenshots"),
                  c.hand_over);
        // No autostart entry appears without a Run value to carry over.
        EXPECT_FALSE(std::filesystem::exists(autostart_entry()));
        // A silent run writes no "Installer Language".
        EXPECT_EQ(registry_section(user_registry(), "Software\\tessaranvik\\Quillmark"),
                  std::vector<std::string> {});
    }
}

TEST_F(SilentInstall, PutsTheDesktopLauncherOnlyIntoADesktopFolderThatExists)
{
    struct Case {
        std::string user_dirs;
        // The desktop folder the user has, if any.
        std::optional<path> desktop;
    };
    // documents names no desktop folder. named adds one whose name is not "Desktop", so the
    // package can learn it only from this file.
    std::string const documents = "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n";
    std::string const named = documents + "XDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"\n";
    // The cases are: no desktop folder named, one named but absent, and one named and present,
    // which is the only case that may receive the launcher.
    Case const cases[] = {
        { documents, std::nullopt },
        { named, std::nullopt },
        { named, home() / "Рабочий стол" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.user_dirs + (c.desktop ? c.desktop->string() : "no desktop folder"));
        TearDown();
        SetUp();
        // Removes home()/Desktop if it is there, so the package has no ordinary desktop folder to
        // fall back on.
        std::filesystem::remove(home() / "Desktop");
        std::ofstream(home() / ".config/user-dirs.dirs") << c.user_dirs;
        if (c.desktop)
            std::filesystem::create_directory(*c.desktop);
        auto done = install({ "/S" });
        ASSERT_EQ(done.exit_code, 0) << done.errors;
        EXPECT_TRUE(std::filesystem::exists(menu_entry()));
        // The package never creates a Desktop folder of its own, not even when the file names
        // none.
        EXPECT_FALSE(std::filesystem::exists(home() / "Desktop"));
        // The named folder exists afterwards only if the case made it, so the package creates no
        // desktop folder.
        EXPECT_EQ(std::filesystem::exists(home() / "Рабочий стол"), c.desktop.has_value());
        if (c.desktop) {
            EXPECT_NE(
                content(*c.desktop / "Quillmark.desktop").find("\nExec=/opt/Quillmark/quillmark\n"),
                std::string::npos);
        }
    }
}

TEST_F(SilentInstall, KeepsTheUsersValuesAndMovesTheRunValueToTheNewFolder)
{
    // These values, left by an earlier install, all differ from the defaults. The Run value points
    // at the default folder.
    set_user_value("Software\\Quillmark", "Hotkey", "Control+Alt+KeyQ");
    set_user_value("Software\\Quillmark", "Screenshots", "/mnt/home/Shots");
    set_user_value("Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Quillmark",
                   "\"/opt/Quillmark/quillmark\" --tray");

    // The folder has a blank in it, so the moved Run value and the autostart Exec line must quote
    // the program path.
    auto done = install({ "/S", "/D=/opt/Other Place" });
    ASSERT_EQ(done.exit_code, 0) << done.errors;
    EXPECT_EQ(registry_section(user_registry(), "Software\\Quillmark"),
              (std::vector<std::string> { "\"Hotkey\"=\"Control+Alt+KeyQ\"",
                                          "\"Screenshots\"=\"/mnt/home/Shots\"" }));
    EXPECT_EQ(
        registry_section(user_registry(), "Software\\Microsoft\\Windows\\CurrentVersion\\Run"),
        std::vector<std::string> { "\"Quillmark\"=\"\\\"/opt/Other Place/quillmark\\\" --tray\"" });
    // The package creates the user's own screenshot folder rather than the default one.
    EXPECT_TRUE(std::filesystem::is_directory("/mnt/home/Shots"));
    EXPECT_NE(content(autostart_entry()).find("Exec=\"/opt/Other Place/quillmark\" --tray\n"),
              std::string::npos)
        << content(autostart_entry());
}

TEST_F(SilentInstall, LeavesStartAtLoginOffWhenTheDesktopSwitchedTheEntryOff)
{
    set_user_value("Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Quillmark",
                   "\"/opt/Quillmark/quillmark\" --tray");
    // As the desktop's startup tool switches an entry off.
    std::ofstream(autostart_entry(), std::ios::app) << "X-GNOME-Autostart-enabled=false\n";

    // With the entry switched off, the install drops both the Run value and the autostart entry
    // rather than turning start at login back on.
    auto done = install({ "/S" });
    ASSERT_EQ(done.exit_code, 0) << done.errors;
    EXPECT_EQ(
        registry_section(user_registry(), "Software\\Microsoft\\Windows\\CurrentVersion\\Run"),
        std::vector<std::string> {});
    EXPECT_FALSE(std::filesystem::exists(autostart_entry())) << content(autostart_entry());
}

TEST_F(SilentInstall, GoesOverAnEarlierInstallationAndRepointsItsLaunchers)
{
    // A first install builds the state that the rest of the test turns into an older version's.
    ASSERT_EQ(install({ "/S" }).exit_code, 0);
    // An earlier version named its program differently; its launchers point at that name.
    auto machine = platform::open_registry_key(platform::RegistryRoot::LocalMachine, uninstall_key,
                                               platform::RegistryAccess::Full);
    ASSERT_TRUE(machine) << machine.error();
    // The uninstall entry now names quillmark-old as the main program, the name the launchers
    // below are made to use.
    ASSERT_TRUE(
        machine->set_value("MainBinaryName", platform::registry_text_value("quillmark-old")));
    std::filesystem::copy_file("/opt/Quillmark/quillmark", "/opt/Quillmark/quillmark-old");
    // The menu entry moves into a Quillmark subfolder, so the package must find launchers outside
    // the place where it writes its own.
    std::filesystem::create_directories("/usr/local/share/applications/Quillmark");
    std::filesystem::rename(menu_entry(),
                            "/usr/local/share/applications/Quillmark/Quillmark.desktop");
    // The user's launchers start it with arguments of their own.
    struct Launcher {
        path entry;
        std::string exec_before;
        std::string exec_after;
    };
    // exec_after keeps each launcher's own arguments and has the program path without quotes. The
    // desktop launcher starts out quoted and the menu one bare.
    Launcher const launchers[] = {
        { "/usr/local/share/applications/Quillmark/Quillmark.desktop",
          "Exec=/opt/Quillmark/quillmark-old --foo %U", "Exec=/opt/Quillmark/quillmark --foo %U" },
        { desktop_entry(), "Exec=\"/opt/Quillmark/quillmark-old\" --tray \"a b\"",
          "Exec=/opt/Quillmark/quillmark --tray \"a b\"" },
    };
    // Each also names the program as its TryExec and starts it from an action of its own.
    std::string const old_lines = "TryExec=/opt/Quillmark/quillmark-old\n\n[Desktop Action tray]\n"
                                  "Name=Tray\nExec=/opt/Quillmark/quillmark-old --tray\n";
    std::string const new_lines = "TryExec=/opt/Quillmark/quillmark\n\n[Desktop Action tray]\n"
                                  "Name=Tray\nExec=/opt/Quillmark/quillmark --tray\n";
    for (auto const& launcher : launchers) {
        auto text = content(launcher.entry);
        auto exec = text.find("Exec=/opt/Quillmark/quillmark\n");
        ASSERT_NE(exec, std::string::npos);
        // 29 is the length of "Exec=/opt/Quillmark/quillmark", so the matched newline stays
        // outside the replaced range.
        text.replace(exec, 29, launcher.exec_before + "\n");
        // old_lines goes at the end of the file, after everything the first install wrote.
        std::ofstream(launcher.entry) << text << old_lines;
    }
    // Any other file in the folder is not the package's business.
    std::ofstream("/opt/Quillmark/notes.txt") << "mine";

    // Without "/D=" the registered folder is used; "/NS" makes nothing new but repoints.
    auto done = install({ "/S", "/NS" });
    ASSERT_EQ(done.exit_code, 0) << done.errors;
    // The program of the old name is removed when the launchers move to the new one.
    EXPECT_FALSE(std::filesystem::exists("/opt/Quillmark/quillmark-old"));
    EXPECT_EQ(content("/opt/Quillmark/notes.txt"), "mine");
    for (auto const& launcher : launchers) {
        auto text = content(launcher.entry);
        EXPECT_NE(text.find("\n" + launcher.exec_after + "\n"), std::string::npos) << text;
        // TryExec and the action's Exec are renamed too, and must follow the StartupWMClass line
        // directly.
        EXPECT_NE(text.find("\nStartupWMClass=tech.tessaranvik.quillmark\n" + new_lines),
                  std::string::npos)
            << text;
    }
    // The launcher found in the subfolder is repointed, and no new one is written at the usual
    // menu path.
    EXPECT_FALSE(std::filesystem::exists(menu_entry())) << "no second launcher";
    // front() checks the entry's first value, the one the old name had replaced.
    EXPECT_EQ(registry_section(machine_registry(), uninstall_key).front(),
              "\"MainBinaryName\"=\"quillmark\"");
}

TEST_F(SilentInstall, TakesTheFolderOfAnEarlierInstallationWhenNoneIsGiven)
{
    auto key = platform::create_registry_key(platform::RegistryRoot::LocalMachine,
                                             "Software\\tessaranvik\\Quillmark",
                                             platform::RegistryAccess::Full);
    ASSERT_TRUE(key) << key.error();
    // The empty name sets the key's default value, which holds the registered install folder.
    ASSERT_TRUE(key->set_value("", platform::registry_text_value("/opt/Tools/Quillmark")));
    auto done = install({ "/S", "/NS" });
    ASSERT_EQ(done.exit_code, 0) << done.errors;
    EXPECT_TRUE(std::filesystem::exists("/opt/Tools/Quillmark/quillmark"));
    // Nothing goes to the default folder when a registered one is taken.
    EXPECT_FALSE(std::filesystem::exists("/opt/Quillmark"));
}

TEST_F(SilentInstall, RefusesBadFoldersAndDamagedPackagesBeforeWritingAnything)
{
    auto package = content(package_path());
    auto write_package = [](path const& file, std::string const& bytes) {
        std::ofstream(file, std::ios::binary) << bytes;
        std::filesystem::permissions(file, std::filesystem::perms(0755));
    };
    auto altered = package;
    // One bit flipped in the middle byte: same size, different contents.
    altered[package.size() / 2] ^= 0x10;
    // The package without its last 1000 bytes.
    write_package("/mnt/cut.run", package.substr(0, package.size() - 1000));
    write_package("/mnt/altered.run", altered);
    // elf_program_length gives where the engine ends. The third file keeps the engine and only 10
    // bytes of what follows it.
    auto engine_size = installer::elf_program_length(
        std::span(reinterpret_cast<std::uint8_t const*>(package.data()), package.size()));
    ASSERT_TRUE(engine_size);
    write_package("/mnt/engine-and-a-bit.run", package.substr(0, *engine_size + 10));

    struct Case {
        path program;
        std::vector<std::string> arguments;
        std::string errors;
    };
    std::string const damaged =
        "Пакет установки повреждён или загружен не полностью. Загрузите его заново.\n";
    // Every case must exit 2 with a single message on stderr. The folder cases cover a relative
    // path, a quote, a newline, a tab and another control character, each echoed in quotes as
    // given.
    Case const cases[] = {
        { "/mnt/cut.run", { "/S" }, damaged },
        { "/mnt/altered.run", { "/S" }, damaged },
        { "/mnt/engine-and-a-bit.run", { "/S" }, damaged },
        { package_path(),
          { "/S", "/D=opt/Quillmark" },
          "Папка установки указана неверно: \"opt/Quillmark\"\n" },
        { package_path(),
          { "/S", "/D=/opt/\"Q\"" },
          "Папка установки указана неверно: \"/opt/\"Q\"\"\n" },
        { package_path(),
          { "/S", "/D=/opt/a\nb" },
          "Папка установки указана неверно: \"/opt/a\nb\"\n" },
        { package_path(),
          { "/S", "/D=/opt/a\tb" },
          "Папка установки указана неверно: \"/opt/a\tb\"\n" },
        { package_path(),
          { "/S", "/D=/opt/a\001b" },
          "Папка установки указана неверно: \"/opt/a\001b\"\n" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.program.string() + " " + testing::PrintToString(c.arguments));
        // run starts the given program, so each damaged copy is run in place of the package.
        auto done = run(c.program, c.arguments);
        EXPECT_EQ(done.exit_code, 2);
        EXPECT_EQ(done.errors, c.errors);
        // The refusal comes before any write: /opt stays empty and neither registry file exists.
        EXPECT_TRUE(std::filesystem::is_empty("/opt"));
        EXPECT_FALSE(std::filesystem::exists(machine_registry()));
        EXPECT_FALSE(std::filesystem::exists(user_registry()));
    }
}

TEST_F(SilentInstall, RefusesTheRootFolderAlsoWithDotSegmentsAndFoldersWithDotDotSegments)
{
    ReadOnlyRoot read_only;
    ASSERT_TRUE(read_only.made);

    // Links that lead to the root under other names.
    std::filesystem::create_directory_symlink("/", "/mnt/to-root");
    // /proc/self/root is the process's own root, so this link leads there under a name outside
    // /proc.
    std::filesystem::create_directory_symlink("/proc/self/root", "/mnt/to-own-root");
    // Each folder resolves to the root or has a ".." segment. "/opt/../Quillmark" is refused
    // though it names "/Quillmark", and "/../opt" is refused though it names /opt.
    for (std::string folder :
         { "/", "//", "/.", "/./", "/.//.", "/..", "/../opt", "/opt/..", "/opt/../Quillmark",
           "/opt/Quillmark/..", "/proc/self/root", "/proc/self/root/", "/proc/self/root/.",
           "/mnt/to-root", "/mnt/to-root//.", "/mnt/to-own-root" }) {
        SCOPED_TRACE(folder);
        auto done = install({ "/S", "/D=" + folder });
        EXPECT_EQ(done.exit_code, 2);
        EXPECT_EQ(done.errors, "Папка установки указана неверно: \"" + folder + "\"\n");
        EXPECT_TRUE(std::filesystem::is_empty("/opt"));
        EXPECT_FALSE(std::filesystem::exists(machine_registry()));
    }

    // A "." segment or a link that leaves a folder below the root is no reason to refuse it.
    auto linked = install({ "/S", "/NS", "/D=/mnt/to-root/opt/Linked" });
    ASSERT_EQ(linked.exit_code, 0) << linked.errors;
    EXPECT_EQ(content("/opt/Linked/quillmark"), content(packed_main_program()));
    auto done = install({ "/S", "/NS", "/D=/opt/./Quillmark" });
    ASSERT_EQ(done.exit_code, 0) << done.errors;
    EXPECT_EQ(content("/opt/Quillmark/quillmark"), content(packed_main_program()));
    // Nor does the uninstaller take such a folder to remove the program from.
    for (std::string folder :
         { "/.", "/.//.", "/opt/Quillmark/..", "/proc/self/root", "/mnt/to-root" }) {
        SCOPED_TRACE(folder);
        auto refused = run("/opt/Quillmark/uninstall", { "/S", "_?=" + folder });
        EXPECT_EQ(refused.exit_code, 2);
        EXPECT_EQ(refused.errors, "Папка установки указана неверно: \"" + folder + "\"\n");
        // The program is still in place after every refused uninstall.
        EXPECT_TRUE(std::filesystem::exists("/opt/Quillmark/quillmark"));
    }
}

TEST_F(SilentInstall, RefusesFoldersInTheKernelsPlacesAndFoldersWhoseLinksCannotBeFollowed)
{
    auto const start = users_folder();
    // "/proc/<pid>/cwd" of this process is the user's folder too.
    test::ScopedCurrentFolder started_there(start);
    // Gives the chroot paths below a real proc and sysfs to resolve through. The test needs both
    // mounts.
    ChrootSystemPlaces chroot;
    ASSERT_TRUE(chroot.made);
    std::filesystem::create_directory_symlink("/proc/self/cwd", "/mnt/to-cwd");
    // /proc/1/root is the first process's root, a link this process may not be able to follow.
    std::filesystem::create_directory_symlink("/proc/1/root", "/mnt/to-first-root");
    // A relative link to its own name: /mnt/loop leads back to /mnt/loop, so resolving it fails
    // with too many levels of links.
    std::filesystem::create_directory_symlink("loop", "/mnt/loop");
    // Checks that a refused run left every place the package writes to as it was, the starting
    // folder included.
    auto const expect_nothing_written = [&] {
        EXPECT_EQ(names_in(start), std::vector<std::string> { "notes.txt" });
        EXPECT_TRUE(std::filesystem::is_empty("/opt"));
        EXPECT_TRUE(std::filesystem::is_empty("/usr/local/share"));
        EXPECT_TRUE(std::filesystem::is_empty(home() / "Desktop"));
        EXPECT_FALSE(std::filesystem::exists(machine_registry()));
        EXPECT_FALSE(std::filesystem::exists(user_registry()));
    };
    std::vector<std::string> const folders = {
        // Whatever folder a run is started from, or what it has open.
        "/proc/self/cwd",
        "/proc/self/cwd/Quillmark",
        "/proc/thread-self/cwd",
        "/proc/" + std::to_string(::getpid()) + "/cwd",
        "/dev/fd/0",
        // The root of another process, which may not be read.
        "/proc/1/root",
        "/sys/Quillmark",
        // Links through those places, and the places of a chroot.
        "/mnt/to-cwd",
        "/mnt/to-cwd/Quillmark",
        "/mnt/to-first-root",
        "/mnt/chroot/proc/self/cwd",
        "/mnt/chroot/sys/Quillmark",
        // A link that cannot be followed might lead anywhere.
        "/mnt/loop",
        "/mnt/loop/Quillmark",
    };
    for (auto const& folder : folders) {
        SCOPED_TRACE(folder);
        // The third argument is the folder the run starts in. A refused run must exit 2 and echo
        // the folder as given.
        auto done = run(package_path(), { "/S", "/D=" + folder }, start);
        EXPECT_EQ(done.exit_code, 2);
        EXPECT_EQ(done.errors, "Папка установки указана неверно: \"" + folder + "\"\n");
        expect_nothing_written();
    }

    // Nor does the uninstaller take such a folder to remove the program from: the user's own
    // files of the program's names stay.
    auto installed = install({ "/S", "/NS" });
    ASSERT_EQ(installed.exit_code, 0) << installed.errors;
    // Files of the user's with the same names as the program's files. They must survive every
    // refused uninstall.
    std::ofstream(start / "quillmark") << "the user's program";
    std::ofstream(start / "uninstall") << "the user's notes on uninstalling";
    // A snapshot of the uninstall entry, which a refused uninstall must leave the same.
    auto const entry = registry_section(machine_registry(), uninstall_key);
    for (std::string folder : { "/proc/self/cwd", "/proc/thread-self/cwd", "/mnt/to-cwd",
                                "/mnt/chroot/proc/self/cwd", "/mnt/loop" }) {
        SCOPED_TRACE(folder);
        auto refused = run("/opt/Quillmark/uninstall", { "/S", "_?=" + folder }, start);
        EXPECT_EQ(refused.exit_code, 2);
        EXPECT_EQ(refused.errors, "Папка установки указана неверно: \"" + folder + "\"\n");
        EXPECT_EQ(content(start / "quillmark"), "the user's program");
        EXPECT_EQ(content(start / "uninstall"), "the user's notes on uninstalling");
        EXPECT_TRUE(std::filesystem::exists("/opt/Quillmark/quillmark"));
        EXPECT_EQ(registry_section(machine_registry(), uninstall_key), entry);
    }
}

TEST_F(SilentInstall, TakesTheDefaultFolderWhenTheRegisteredOneIsNoFolderOfItsOwn)
{
    ReadOnlyRoot read_only;
    ASSERT_TRUE(read_only.made);
    std::filesystem::create_directory_symlink("/", "/mnt/to-root");
    // Each run starts in a folder of the user's, which "/proc/self/cwd" names then.
    auto const start = users_folder();
    std::filesystem::create_directory_symlink("/proc/self/cwd", "/mnt/to-cwd");
    std::filesystem::create_directory_symlink("loop", "/mnt/loop");

    struct Case {
        std::string registered;
        std::vector<std::string> arguments;
    };
    // Each registered value is the root under another name, a kernel place or an unfollowable
    // link. With or without "/UPDATE" or "/NS", the package must fall back on /opt/Quillmark.
    Case const cases[] = {
        { "/.", { "/S" } },
        { "/.", { "/S", "/UPDATE" } },
        { "/opt/..", { "/S" } },
        { "/opt/..", { "/S", "/UPDATE" } },
        { "/", { "/S", "/NS" } },
        { "//", { "/S", "/UPDATE" } },
        { "/proc/self/root", { "/S" } },
        { "/proc/self/root/.", { "/S", "/UPDATE" } },
        { "/mnt/to-root", { "/S", "/UPDATE" } },
        { "/proc/self/cwd", { "/S" } },
        { "/proc/self/cwd", { "/S", "/UPDATE" } },
        { "/proc/thread-self/cwd/Quillmark", { "/S" } },
        { "/dev/fd/0", { "/S", "/UPDATE" } },
        { "/mnt/to-cwd", { "/S" } },
        { "/mnt/to-cwd", { "/S", "/UPDATE" } },
        { "/mnt/loop", { "/S" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.registered + " " + testing::PrintToString(c.arguments));
        // Removes the previous case's install, so each case shows the default folder freshly
        // written.
        std::filesystem::remove_all("/opt/Quillmark");
        auto key = platform::create_registry_key(platform::RegistryRoot::LocalMachine,
                                                 "Software\\tessaranvik\\Quillmark",
                                                 platform::RegistryAccess::Full);
        ASSERT_TRUE(key) << key.error();
        ASSERT_TRUE(key->set_value("", platform::registry_text_value(c.registered)));

        // Started from the user's folder, which the cwd cases would otherwise have the package
        // write into.
        auto done = run(package_path(), c.arguments, start);
        EXPECT_EQ(done.exit_code, 0) << done.errors;
        EXPECT_EQ(names_in(start), std::vector<std::string> { "notes.txt" });
        // A failed run has nothing more to check, so the loop moves on to the next case.
        if (done.exit_code != 0)
            continue;
        EXPECT_TRUE(content("/opt/Quillmark/quillmark") == content(packed_main_program()));
        // The registered folder is overwritten with the default one that was actually used.
        EXPECT_EQ(registry_section(machine_registry(), "Software\\tessaranvik\\Quillmark"),
                  std::vector<std::string> { "@=\"/opt/Quillmark\"" });
        EXPECT_EQ(registry_section(machine_registry(), uninstall_key),
                  expected_uninstall_entry("/opt/Quillmark"));
    }
}

TEST_F(SilentInstall, AFileThatCannotBeWrittenLeavesTheWorkingProgramWhole)
{
    // Room for one install, not for a second program file beside the first.
    std::filesystem::create_directories("/opt/Small");
    // A 2600 KiB tmpfs holds one install, and the first install must fit in it.
    ASSERT_EQ(::mount("tmpfs", "/opt/Small", "tmpfs", 0, "size=2600k"), 0);
    ASSERT_EQ(install({ "/S", "/NS", "/D=/opt/Small/Quillmark" }).exit_code, 0);
    auto working = content("/opt/Small/Quillmark/quillmark");
    // 400 KiB of filler leaves too little room for a second program file beside the first.
    std::ofstream("/opt/Small/filler", std::ios::binary) << std::string(400 * 1024, 'x');

    auto full = install({ "/S", "/NS", "/D=/opt/Small/Quillmark" });
    EXPECT_EQ(full.exit_code, 2);
    // The system's no-space message reaches the errors output.
    EXPECT_NE(full.errors.find("No space left on device (os error 28)"), std::string::npos)
        << full.errors;
    // The working program is untouched, and no extra file is left beside the three installed ones.
    EXPECT_EQ(content("/opt/Small/Quillmark/quillmark"), working);
    EXPECT_EQ(
        std::vector<path>(std::filesystem::directory_iterator("/opt/Small/Quillmark"), {}).size(),
        3u);

    // A read-only folder likewise: nothing written, exit code 2.
    std::filesystem::create_directories("/opt/ReadOnly");
    // A read-only tmpfs, so opening the program file for writing fails.
    ASSERT_EQ(::mount("tmpfs", "/opt/ReadOnly", "tmpfs", MS_RDONLY, nullptr), 0);
    auto read_only = install({ "/S", "/NS", "/D=/opt/ReadOnly/Quillmark" });
    EXPECT_EQ(read_only.exit_code, 2);
    // The message names the file that could not be opened, after a newline and a tab.
    EXPECT_NE(read_only.errors.find(
                  "Невозможно открыть файл для записи: \n\t\"/opt/ReadOnly/Quillmark/quillmark\""),
              std::string::npos)
        << read_only.errors;
}
