#pragma once

#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace installer_test {

using std::filesystem::path;

// The package file of this build and the main program it carries.
path package_path();
path packed_main_program();

// What a run of the package or the uninstaller gave.
struct Finished {
    int exit_code = -1;
    std::string output;
    std::string errors;
};

// A machine of its own for each test: the test process runs in a private mount namespace in
// which /opt, /usr/local/share and /mnt are fresh empty file systems. The desktop user's home
// is /mnt/home (HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and the documents folder point there), the
// machine's registry file is /mnt/machine/HKEY_LOCAL_MACHINE.reg. Nothing of the real machine's
// /opt or /usr/local is touched. Without root (or without mount namespaces) the test is skipped.
class Sandbox : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    static path home() { return "/mnt/home"; }
    static path machine_registry() { return "/mnt/machine/HKEY_LOCAL_MACHINE.reg"; }
    static path user_registry() { return "/mnt/home/.config/quillmark/HKEY_CURRENT_USER.reg"; }
    static path desktop_entry() { return "/mnt/home/Desktop/Quillmark.desktop"; }
    static path menu_entry() { return "/usr/local/share/applications/Quillmark.desktop"; }
    static path autostart_entry() { return "/mnt/home/.config/autostart/Quillmark.desktop"; }

    // Runs a program (the package, an installed uninstaller) with arguments and waits for it.
    static Finished run(path const& program, std::vector<std::string> const& arguments);
    static Finished install(std::vector<std::string> const& arguments)
    {
        return run(package_path(), arguments);
    }

    // The lines of the registry file's section for key (below the root), in their order.
    static std::vector<std::string> registry_section(path const& file, std::string const& key);

    test::ScopedEnv m_env;
};

// The whole content of a file; an empty text when it cannot be read.
std::string content(path const& file);

} // namespace installer_test
