// An install, the main program's use of the home, then the uninstall: the machine is left as it
// was before the install, but for what the uninstall keeps.
#include "tests/installer/sandbox.h"

namespace {

using namespace installer_test;

constexpr char const* uninstaller = "/opt/Quillmark/uninstall";
constexpr char const* run_key = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Fixture whose helper fills the installed machine the way the main program would before the
// uninstall runs.
class InstallAndUninstall : public Sandbox {
  protected:
    // The main program switched start at login on and made its data folders.
    static void use_the_program()
    {
        // The Run value under the user's registry store, set the way the main program does when
        // start at login is switched on.
        set_user_value(run_key, "Quillmark", "\"/opt/Quillmark/quillmark\" --tray");
        for (auto const* folder : { "/mnt/home/.config/tech.tessaranvik.quillmark",
                                    "/mnt/home/.local/share/tech.tessaranvik.quillmark" })
            std::filesystem::create_directories(folder);
        // These ASSERTs return only from this static helper, so the test wraps the call in
        // ASSERT_NO_FATAL_FAILURE to stop the case. The three launchers checked here must come
        // from the install itself.
        ASSERT_TRUE(std::filesystem::exists(menu_entry()));
        ASSERT_TRUE(std::filesystem::exists(desktop_entry()));
        ASSERT_TRUE(std::filesystem::exists(autostart_entry()));
    }
};

} // namespace

TEST_F(InstallAndUninstall, WithoutDataRemovalLeaveWhatWasThereAndWhatTheUninstallKeeps)
{
    struct Case {
        std::vector<std::string> install;
        std::vector<std::string> uninstall;
        // Interactive and passive installs store the installer's language.
        bool language;
    };
    Case const cases[] = {
        { { "/S" }, { "/S" }, false },
        { { "/P" }, { "/P" }, true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.install));
        // The fixture already entered a machine for the test, so each case leaves it and enters a
        // fresh one. Without this the second case would start on the first case's leftovers.
        TearDown();
        SetUp();
        // Taken before the install, so it holds only what the fresh machine had.
        auto expected = snapshot();
        auto installed = install(c.install);
        ASSERT_EQ(installed.exit_code, 0) << installed.errors;
        ASSERT_NO_FATAL_FAILURE(use_the_program());
        auto done = run(uninstaller, c.uninstall);
        ASSERT_EQ(done.exit_code, 0) << done.errors;

        // Only the /P case expects the installer's language keys in the user's registry file,
        // after the hand-over keys.
        std::vector<RegistrySection> installer_language;
        if (c.language)
            installer_language = {
                { "Software\\tessaranvik", {} },
                { "Software\\tessaranvik\\Quillmark", { "\"Installer Language\"=\"1049\"" } },
            };
        // std::map::merge moves only places that are not in expected yet. Any place already there
        // keeps its first value.
        expected.merge(kept_hand_over(installer_language));
        // insert also skips places already present. The machine registry file is expected to keep
        // only the install folder's value. The data folders made by use_the_program stay, and so
        // do the .local parents that create_directories made for them.
        expected.insert({
            { machine_registry().parent_path(), "<folder>" },
            { machine_registry(),
              registry_file_text("HKEY_LOCAL_MACHINE", { { "Software", {} },
                                                         { "Software\\tessaranvik", {} },
                                                         { "Software\\tessaranvik\\Quillmark",
                                                           { "@=\"/opt/Quillmark\"" } } }) },
            { "/mnt/home/.config/tech.tessaranvik.quillmark", "<folder>" },
            { "/mnt/home/.local", "<folder>" },
            { "/mnt/home/.local/share", "<folder>" },
            { "/mnt/home/.local/share/tech.tessaranvik.quillmark", "<folder>" },
        });
        // An empty list means every difference is one of the expected leftovers. On failure gtest
        // prints each "+", "-" or "~" line.
        EXPECT_EQ(changes(expected, snapshot()), std::vector<std::string> {});
    }
}
