// Runs by a user who is not root: the restart through pkexec, and the desktop user's part of an
// elevated install.
#include "tests/installer/sandbox.h"

#include "platform/process_as_user.h"
#include "platform/process_scan.h"
#include "tests/support/file_bytes.h"
#include "tests/support/poll_until.h"

#include <algorithm>
#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

// The process's environment, which environment_with copies so programs started here keep the
// test's own variables.
extern char** environ;

namespace {

using namespace installer_test;
using namespace std::chrono_literals;

// The id both tests run as, and the owner expected for every file the package leaves in the home
// folder.
constexpr unsigned nobody = 65534;

// The only supplementary group is nobody itself, so the run carries no group of the test process.
platform::UserIds nobody_ids()
{
    return { .uid = nobody, .gid = nobody, .groups = { nobody } };
}

// This process's environment with changes.
std::vector<std::string> environment_with(std::vector<std::string> const& changes)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string_view text = *entry;
        // The name keeps its '=', so "PATH" cannot match "PATHEXT=". An entry without '=' gives
        // npos + 1, which wraps to 0, so its name is empty, every change starts with it, and the
        // entry is dropped.
        auto name = text.substr(0, text.find('=') + 1);
        if (std::ranges::none_of(changes,
                                 [&](auto const& change) { return change.starts_with(name); }))
            entries.emplace_back(text);
    }
    // The changes go last and stand in for the entries of the same name skipped above:
    // {"PATH=/mnt/bin:/usr/bin:/bin"} drops the inherited PATH and adds this one.
    entries.insert(entries.end(), changes.begin(), changes.end());
    return entries;
}

unsigned owner_of(path const& file)
{
    struct stat status;
    // lstat reports a link's own owner, not its target's. ~0u on failure matches neither nobody
    // nor root, so a vanished file fails both comparisons.
    return ::lstat(file.c_str(), &status) == 0 ? status.st_uid : ~0u;
}

class DesktopUser : public Sandbox {
  protected:
    // The "/R" run in the second test leaves the installed program running as nobody, so it is
    // killed before the sandbox is torn down.
    void TearDown() override
    {
        for (auto const& process : platform::processes_running_program("/opt/Quillmark/quillmark"))
            ::kill(process.pid, SIGKILL);
        Sandbox::TearDown();
    }
};

} // namespace

TEST_F(DesktopUser, WithoutRootThePackageAsksPkexecAndARefusalIsACancel)
{
    std::filesystem::create_directories("/mnt/bin");
    auto const package = reachable_copy(package_path());
    struct Case {
        std::string pkexec;
        int exit_code;
    };
    // Exit codes 126 and 127 from pkexec must end the package with 1. The last script writes the
    // arguments it got, one per line, and succeeds.
    Case const cases[] = {
        { "exit 126", 1 }, // the prompt dismissed
        { "exit 127", 1 }, // not authorized
        { "printf '%s\\n' \"$@\" > /mnt/tmp/asked; exit 0", 0 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.pkexec);
        std::ofstream("/mnt/bin/pkexec") << "#!/bin/sh\n" << c.pkexec << "\n";
        std::filesystem::permissions("/mnt/bin/pkexec", std::filesystem::perms(0755));
        // The fake pkexec runs as nobody and must be able to create /mnt/tmp/asked.
        std::filesystem::permissions("/mnt/tmp", std::filesystem::perms(0777));
        platform::ProgramIdentity user;
        user.ids = nobody_ids();
        // /mnt/bin comes first so the package's lookup of pkexec finds the script instead of a
        // real one.
        user.environment = environment_with({ "PATH=/mnt/bin:/usr/bin:/bin" });
        auto done = platform::run_program_as(user, package.string(),
                                             std::vector<std::string> { "/S", "/D=/opt/Q" });
        ASSERT_TRUE(done) << done.error();
        EXPECT_EQ(done->exit_code, c.exit_code) << done->errors;
    }
    // Only the last case writes the file: pkexec got the package's own path followed by its
    // unchanged arguments.
    EXPECT_EQ(content("/mnt/tmp/asked"), package.string() + "\n/S\n/D=/opt/Q\n");
    EXPECT_TRUE(std::filesystem::is_empty("/opt")) << "nothing is installed without root";
}

TEST_F(DesktopUser, GetsItsPartOfAnElevatedInstallAsItsOwnFiles)
{
    std::filesystem::create_directories(home() / "runtime");
    hand_home_to(nobody);
    std::filesystem::permissions(home() / "runtime", std::filesystem::perms::owner_all);

    // As pkexec starts it for the user: root, and the child of the user's process (here a shell
    // with the user's real id, whose environment is the session's).
    platform::ProgramIdentity elevated;
    elevated.environment = environment_with(
        { "PKEXEC_UID=65534", "XDG_RUNTIME_DIR=" + (home() / "runtime").string() });
    // setpriv sets only the real uid to nobody, keeping root as the effective uid. sh -p keeps
    // that mixed identity instead of dropping to the real id, runs the package with "$0" "$@", and
    // passes back its exit code.
    std::vector<std::string> arguments = {
        "--ruid=65534",          "/bin/sh", "-p", "-c",    "\"$0\" \"$@\"; exit $?",
        package_path().string(), "/S",      "/R", "/ARGS", "--tray"
    };
    auto done = platform::run_program_as(elevated, "/usr/bin/setpriv", arguments);
    ASSERT_TRUE(done) << done.error();
    ASSERT_EQ(done->exit_code, 0) << done->errors;

    EXPECT_NE(content(user_registry()).find("\"Hotkey\"=\"PrintScreen\""), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(desktop_entry()));
    EXPECT_TRUE(std::filesystem::is_directory(home() / "Documents/Quillmark/Screenshots"));
    // Every entry the package made under the home folder, links included, must be nobody's, while
    // the program and the menu entry stay root's.
    for (auto const& entry : std::filesystem::recursive_directory_iterator(home()))
        EXPECT_EQ(owner_of(entry.path()), nobody) << entry.path();
    EXPECT_EQ(owner_of("/opt/Quillmark/quillmark"), 0u);
    EXPECT_EQ(owner_of(menu_entry()), 0u);

    // "/R" started the program as that user.
    std::vector<platform::RunningProcess> started;
    // The program may start after the package has exited, so the process list is polled for up to
    // 20 seconds.
    EXPECT_TRUE(test::poll_until(
        [&] {
            started = platform::processes_running_program("/opt/Quillmark/quillmark");
            return !started.empty();
        },
        20s));
    for (auto const& process : started)
        EXPECT_EQ(process.owner_uid, nobody);
}
