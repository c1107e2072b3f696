#pragma once

#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace installer_test {

using std::filesystem::path;

// The package file of this build and the main program it carries.
path package_path();
path packed_main_program();

// The places of a private machine (below).
inline path home()
{
    return "/mnt/home";
}
inline path machine_registry()
{
    return "/var/lib/quillmark/HKEY_LOCAL_MACHINE.reg";
}
inline path user_registry()
{
    return "/mnt/home/.config/quillmark/HKEY_CURRENT_USER.reg";
}
inline path desktop_entry()
{
    return "/mnt/home/Desktop/Quillmark.desktop";
}
inline path menu_entry()
{
    return "/usr/local/share/applications/Quillmark.desktop";
}
inline path autostart_entry()
{
    return "/mnt/home/.config/autostart/Quillmark.desktop";
}

// A copy of a program file of this build that every user can reach and run, in the private
// machine: the checkout may lie in a folder that other users cannot enter (a home of mode 0700,
// a folder of mktemp -d), so whatever a test runs as another user runs from such a copy.
path reachable_copy(path const& program);

// Gives the desktop user's home with everything in it to the user with this id, as the home of
// a user other than root.
void hand_home_to(unsigned uid);

// No blinking text cursor and no animations in the GTK windows and pages of the desktop user's
// programs: a window that is done drawing stays still.
void keep_windows_still();

// What a run of the package or the uninstaller gave.
struct Finished {
    int exit_code = -1;
    std::string output;
    std::string errors;
};

// Runs a program (the package, an installed uninstaller) with arguments and waits for it, in
// the working folder given (or this process's own).
Finished run(path const& program, std::vector<std::string> const& arguments,
             path const& folder = {});
inline Finished install(std::vector<std::string> const& arguments)
{
    return run(package_path(), arguments);
}

// A registry file's text as the store writes it for root ("HKEY_CURRENT_USER" or
// "HKEY_LOCAL_MACHINE"): its header, then for each key in order (parents before children) its
// section with its value lines.
struct RegistrySection {
    std::string key;
    std::vector<std::string> values;
};
std::string registry_file_text(std::string const& root, std::vector<RegistrySection> const& keys);

// Sets a text value in the desktop user's registry store, as the main program does (a Run value
// with its autostart entry).
void set_user_value(std::string const& key, std::string const& name, std::string const& text);

// The lines of the registry file's section for key (below the root), in their order.
std::vector<std::string> registry_section(path const& file, std::string const& key);

// A machine of its own for a test: the test process runs in a private mount namespace in which
// /opt, /usr/local/share and /mnt are fresh empty file systems, and /var/lib is the real
// machine's under an overlay that keeps this machine's changes, without /var/lib/quillmark.
// The desktop user's home is /mnt/home (HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and the documents
// folder point there; it has the folders Documents and Desktop), the registry store is in its
// own places, TMPDIR is /mnt/tmp. Nothing of the real machine's /opt, /usr/local or /var/lib is
// touched.
class PrivateMachine {
  public:
    // Whether the machine could be made: it needs root and mount namespaces.
    bool enter();
    void leave();

  private:
    test::ScopedEnv m_env;
};

// A test in a private machine; without root (or without mount namespaces) it is skipped.
class Sandbox : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    PrivateMachine m_machine;
};

// The whole content of a file; an empty text when it cannot be read.
std::string content(path const& file);

// What the private machine holds: every folder, file and link below /opt, /usr/local/share,
// /mnt (but for the overlay's own folder) and /var/lib/quillmark, by path; a folder as
// "<folder>", a link as "-> " and its target, a file as its content.
using Snapshot = std::map<std::string, std::string>;
Snapshot snapshot();

// What differs from one snapshot to another, a line each: "+ <path>" for what is new (with
// the file's content), "- <path>" for what is gone, "~ <path>" for a file whose content changed
// (with the new content).
std::vector<std::string> changes(Snapshot const& from, Snapshot const& to);

// What an uninstall keeps of an install with the default hand-over values: the screenshots
// folder, and the user's registry file with "Software\Quillmark" followed by the other keys.
Snapshot kept_hand_over(std::vector<RegistrySection> const& other_user_keys = {});

} // namespace installer_test
