/*
 * Builds the private machine the installer tests run in, along with the helpers they share.
 * PrivateMachine::enter mounts fresh tmpfs over /opt, /usr/local/share and /mnt, puts an overlay
 * over /var/lib and makes a home under /mnt/home with the environment pointing there. Sandbox's
 * SetUp and TearDown enter and leave that machine. snapshot and changes compare what the machine
 * holds before and after a step, keyed by path, and registry_file_text and kept_hand_over build
 * expected registry entries in the same form. run starts a program through
 * platform::run_program_as and hands back its exit code and output; the mount namespace is made
 * once per process, and later enter calls only mount again inside it.
 */
#include "tests/installer/sandbox.h"

#include "platform/process_as_user.h"
#include "platform/registry.h"
#include "tests/support/file_bytes.h"

#include <fstream>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace installer_test {

namespace {

// These are both the folders enter covers with tmpfs and the roots that snapshot walks.
char const* const fresh_folders[] = { "/opt", "/usr/local/share", "/mnt" };
// /var/lib is the machine's, seen through an overlay that keeps the changes here.
char const* const var_lib_changes = "/mnt/.var-lib";

// Whether this process has its own mount namespace now, made once.
bool enter_private_mounts()
{
    // The lambda runs only once per process: every later call returns its first answer, a failure
    // included.
    static bool const entered = [] {
        // Without root, unshare is never attempted.
        if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0)
            return false;
        // Mounts made here must not reach the machine's namespace.
        return ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }();
    return entered;
}

} // namespace

path package_path()
{
    return QUILLMARK_PACKAGE_FILE;
}

path packed_main_program()
{
    return QUILLMARK_PACKED_PROGRAM;
}

std::string content(path const& file)
{
    return test::file_bytes(file);
}

// The walk does not list a root itself, so the registry folder gets its own entry. It is walked
// only when it exists, since the iterator throws on a missing folder.
Snapshot snapshot()
{
    Snapshot taken;
    std::vector<path> folders(std::begin(fresh_folders), std::end(fresh_folders));
    if (std::filesystem::exists(machine_registry().parent_path())) {
        folders.push_back(machine_registry().parent_path());
        taken[folders.back()] = "<folder>";
    }
    for (auto const& folder : folders) {
        for (auto entry = std::filesystem::recursive_directory_iterator(folder);
             entry != std::filesystem::recursive_directory_iterator(); ++entry) {
            auto const& place = entry->path();
            // The overlay's upper and work folders would mirror /var/lib's changes a second time.
            // The entry is skipped, and it is not descended into either.
            if (place == var_lib_changes) {
                entry.disable_recursion_pending();
                continue;
            }
            // Links are tested first because is_directory follows the link. Without this, a link
            // to a folder would be recorded as "<folder>".
            if (entry->is_symlink())
                taken[place] = "-> " + std::filesystem::read_symlink(place).string();
            else if (entry->is_directory())
                taken[place] = "<folder>";
            else
                taken[place] = content(place);
        }
    }
    return taken;
}

// Removed and changed places come first in path order, then added ones. For example, from {a: x}
// to {a: y, b: z} gives "~ a: y" and then "+ b: z".
std::vector<std::string> changes(Snapshot const& from, Snapshot const& to)
{
    std::vector<std::string> found;
    for (auto const& [place, was] : from) {
        auto now = to.find(place);
        if (now == to.end())
            found.push_back("- " + place);
        else if (now->second != was)
            found.push_back("~ " + place + ": " + now->second);
    }
    for (auto const& [place, now] : to)
        if (!from.contains(place))
            found.push_back("+ " + place + ": " + now);
    return found;
}

bool PrivateMachine::enter()
{
    // Checking root first keeps the namespace attempt from being made, and cached, by a process
    // that could not succeed.
    if (::geteuid() != 0 || !enter_private_mounts())
        return false;
    for (auto const* folder : fresh_folders)
        EXPECT_EQ(::mount("tmpfs", folder, "tmpfs", 0, "mode=0755"), 0) << folder;
    // The upper and work folders lie on /mnt's new tmpfs, the same file system as overlayfs
    // requires, so /var/lib's changes vanish with /mnt.
    path const changes = var_lib_changes;
    std::filesystem::create_directories(changes / "upper");
    std::filesystem::create_directories(changes / "work");
    auto options = "lowerdir=/var/lib,upperdir=" + (changes / "upper").string() +
                   ",workdir=" + (changes / "work").string();
    EXPECT_EQ(::mount("overlay", "/var/lib", "overlay", 0, options.c_str()), 0) << options;
    // The machine's own registry store, if it has one, is not this machine's.
    std::filesystem::remove_all(machine_registry().parent_path());
    auto home = installer_test::home();
    std::filesystem::create_directories(home / "Documents");
    std::filesystem::create_directories(home / "Desktop");
    std::filesystem::create_directories(home / ".config");
    std::filesystem::create_directories("/mnt/tmp");
    m_env.set("HOME", home.string());
    m_env.set("XDG_CONFIG_HOME", (home / ".config").string());
    m_env.set("XDG_DATA_HOME", (home / ".local/share").string());
    m_env.set("QUILLMARK_HKCU_FILE", std::nullopt);
    m_env.set("QUILLMARK_HKLM_FILE", std::nullopt);
    m_env.set("TMPDIR", "/mnt/tmp");
    m_env.set("PKEXEC_UID", std::nullopt);
    m_env.set("SUDO_UID", std::nullopt);
    // Points the documents folder at /mnt/home/Documents, where kept_hand_over expects the
    // screenshots folder.
    std::ofstream(home / ".config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n";
    return true;
}

// /var/lib goes first because its overlay keeps its folders on /mnt's tmpfs. MNT_DETACH lets busy
// mounts go too, and no result is checked.
void PrivateMachine::leave()
{
    ::umount2("/var/lib", MNT_DETACH);
    for (auto const* folder : fresh_folders)
        ::umount2(folder, MNT_DETACH);
}

// Every copy lands in /mnt/reachable under its file name, so a later copy of a program with the
// same name overwrites the earlier one.
path reachable_copy(path const& program)
{
    path const folder = "/mnt/reachable";
    std::filesystem::create_directories(folder);
    auto copy = folder / program.filename();
    std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(copy, std::filesystem::perms(0755));
    return copy;
}

// lchown changes links themselves rather than their targets. The home folder is changed separately
// because the iterator does not list it; errors are ignored.
void hand_home_to(unsigned uid)
{
    for (auto const& entry : std::filesystem::recursive_directory_iterator(home()))
        ::lchown(entry.path().c_str(), uid, uid);
    ::chown(home().c_str(), uid, uid);
}

void keep_windows_still()
{
    std::filesystem::create_directories(home() / ".config/gtk-3.0");
    std::ofstream(home() / ".config/gtk-3.0/settings.ini")
        << "[Settings]\ngtk-cursor-blink=false\ngtk-enable-animations=false\n";
}

void Sandbox::SetUp()
{
    // A skip here returns from SetUp; derived SetUps check IsSkipped before going on.
    if (::geteuid() != 0)
        GTEST_SKIP() << "the package installs for all users and needs root";
    if (!m_machine.enter())
        GTEST_SKIP() << "no private mount namespace can be made here";
}

void Sandbox::TearDown()
{
    m_machine.leave();
}

// An empty folder leaves the working folder unset in the identity. If the program cannot be run, a
// failure is recorded and the result keeps exit code -1 with empty texts.
Finished run(path const& program, std::vector<std::string> const& arguments, path const& folder)
{
    platform::ProgramIdentity identity;
    identity.folder = folder.string();
    auto finished = platform::run_program_as(identity, program.string(), arguments);
    EXPECT_TRUE(finished) << program << ": " << finished.error();
    if (!finished)
        return {};
    return { .exit_code = finished->exit_code,
             .output = finished->output,
             .errors = finished->errors };
}

// For example, "HKEY_CURRENT_USER" with {"Software", {}} gives the header line, an empty line, and
// "[HKEY_CURRENT_USER\Software]".
std::string registry_file_text(std::string const& root, std::vector<RegistrySection> const& keys)
{
    std::string text = "Windows Registry Editor Version 5.00\n";
    for (auto const& section : keys) {
        text += "\n[" + root + "\\" + section.key + "]\n";
        for (auto const& value : section.values)
            text += value + "\n";
    }
    return text;
}

// The caller's keys follow Software\Quillmark in the file. Each child must come after its parents,
// because the sections are written in list order.
Snapshot kept_hand_over(std::vector<RegistrySection> const& other_user_keys)
{
    std::vector<RegistrySection> user_keys = {
        { "Software", {} },
        { "Software\\Quillmark",
          { "\"Hotkey\"=\"PrintScreen\"",
            "\"Screenshots\"=\"/mnt/home/Documents/Quillmark/Screenshots\"" } },
    };
    user_keys.insert(user_keys.end(), other_user_keys.begin(), other_user_keys.end());
    return {
        { user_registry().parent_path(), "<folder>" },
        { user_registry(), registry_file_text("HKEY_CURRENT_USER", user_keys) },
        { "/mnt/home/Documents/Quillmark", "<folder>" },
        { "/mnt/home/Documents/Quillmark/Screenshots", "<folder>" },
    };
}

// A failing ASSERT returns only from this helper; the caller goes on unless it checks
// HasFatalFailure.
void set_user_value(std::string const& key, std::string const& name, std::string const& text)
{
    auto opened = platform::create_registry_key(platform::RegistryRoot::CurrentUser, key,
                                                platform::RegistryAccess::Full);
    ASSERT_TRUE(opened) << opened.error();
    ASSERT_TRUE(opened->set_value(name, platform::registry_text_value(text)));
}

std::vector<std::string> registry_section(path const& file, std::string const& key)
{
    auto text = content(file);
    std::vector<std::string> lines;
    // The file is named after its root.
    auto header = "[" + file.stem().string() + "\\" + key + "]\n";
    auto begin = text.find(header);
    // A missing section gives no lines.
    if (begin == std::string::npos)
        return lines;
    std::string_view rest = std::string_view(text).substr(begin + header.size());
    // Lines are taken up to the next section's "[" or the end of the text, and empty lines are
    // skipped.
    while (!rest.empty() && !rest.starts_with('[')) {
        auto end = rest.find('\n');
        auto line = rest.substr(0, end);
        if (!line.empty())
            lines.emplace_back(line);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return lines;
}

} // namespace installer_test
