#include "platform/autostart.h"
#include "platform/registry.h"

#include "tests/support/scoped_env.h"
#include "tests/support/shell_word.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_for_file.h"

#include <filesystem>
#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

// The entry the store writes for a Run value is launched by GLib, as a desktop session starts
// autostart entries, with exactly the words of the Run value.
TEST(AutostartLaunch, StartsTheRunValuesCommandLine)
{
    test::TempDir dir;
    test::ScopedEnv env;
    env.set("XDG_CONFIG_HOME", (dir / "config").string());
    env.set("QUILLMARK_HKCU_FILE", (dir / "user.reg").string());

    // A program in a folder whose name needs quoting. No '"' (the Run value quotes the path
    // with it) and no "%" (GLib looks for the program before it expands "%%").
    auto folder = dir / "my app $HOME `x` it's back\\slash";
    fs::create_directories(folder);
    auto program = folder / "quillmark";
    auto report = dir / "report";
    {
        auto part = test::shell_word(report.string() + ".tmp");
        std::string script =
            "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > " + part +
            " && mv " + part + " " + test::shell_word(report.string()) + "\n";
        test::TempDir const& d = dir;
        d.write(fs::relative(program, dir.path()).string(), script);
        ::chmod(program.c_str(), 0755);
    }

    auto run = platform::create_registry_key(platform::RegistryRoot::CurrentUser,
                                             "Software\\Microsoft\\Windows\\CurrentVersion\\Run",
                                             platform::RegistryAccess::Full);
    ASSERT_TRUE(run) << run.error();
    ASSERT_TRUE(run->set_value(
        "Quillmark", platform::registry_text_value("\"" + program.string() + "\" --tray")));

    auto entry = platform::autostart_entry_path("Quillmark");
    ASSERT_TRUE(entry);
    g_autoptr(GDesktopAppInfo) info = g_desktop_app_info_new_from_filename(entry->c_str());
    ASSERT_NE(info, nullptr) << "GLib does not accept the entry:\n"
                             << dir.read("config/autostart/Quillmark.desktop");
    g_autoptr(GError) error = nullptr;
    ASSERT_TRUE(g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, &error)) << error->message;

    EXPECT_EQ(test::wait_for_file(report), program.string() + "\n--tray\n");
}
