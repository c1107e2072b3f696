/*
 * Checks how a start-up command line becomes a desktop autostart entry. split_command_line breaks
 * the line into words by the Windows quoting rules, and desktop_exec_value quotes those words
 * again for an Exec value. write_autostart_entry writes the result under the path that
 * autostart_entry_path builds from XDG_CONFIG_HOME, and remove_autostart_entry deletes it.
 */
#include "platform/autostart.h"

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

TEST(Autostart, SplitsRunCommandLinesByTheWindowsRules)
{
    struct Case {
        std::string_view line;
        Words words;
    };
    // Quotes group words and are dropped. Backslashes are literal unless they run into a quote:
    // there each pair gives one backslash, and an odd one left over makes the quote literal. An
    // unclosed quote runs to the end, a doubled quote inside quotes gives one quote, and blank
    // lines give no words.
    Case const cases[] = {
        { "\"/usr/bin/quillmark\" --tray", { "/usr/bin/quillmark", "--tray" } },
        { "\"/opt/my app/quill\\mark\" --tray", { "/opt/my app/quill\\mark", "--tray" } },
        { "/usr/bin/quillmark", { "/usr/bin/quillmark" } },
        { "  /usr/bin/quillmark \t --tray  ", { "/usr/bin/quillmark", "--tray" } },
        { "\"/unclosed program", { "/unclosed program" } },
        { "p \"two words\" x\"y z\"", { "p", "two words", "xy z" } },
        { "p a\\\\b a\\\"b a\\\\\\\"b", { "p", "a\\\\b", "a\"b", "a\\\"b" } },
        { "p a\\\\\"b c\"", { "p", "a\\b c" } },
        { "p \"\"", { "p", "" } },
        { "p \"a\"\"b\"", { "p", "a\"b" } },
        { "p trailing\\", { "p", "trailing\\" } },
        { "", {} },
        { "   ", {} },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(platform::split_command_line(c.line), c.words);
    }
}

TEST(Autostart, QuotesExecWordsByTheDesktopEntryRules)
{
    struct Case {
        Words words;
        std::string_view exec;
    };
    Case const cases[] = {
        { { "/usr/bin/quillmark", "--tray" }, "/usr/bin/quillmark --tray" },
        { { "/opt/my app/quillmark", "--tray" }, "\"/opt/my app/quillmark\" --tray" },
        { { "/opt/100%/q" }, "/opt/100%%/q" },
        { { "/opt/a$b`c\"d" }, "\"/opt/a\\\\$b\\\\`c\\\\\"d\"" },
        { { "/opt/back\\slash" }, "\"/opt/back\\\\\\\\slash\"" },
        { { "p", "" }, "p \"\"" },
        { { "p", "tab\there" }, "p \"tab\\there\"" },
        { { "p", "line\nbreak" }, "p \"line\\nbreak\"" },
        { { "p", "it's" }, "p \"it's\"" },
        { { "p", "a=b;c" }, "p \"a=b;c\"" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.exec);
        EXPECT_EQ(platform::desktop_exec_value(c.words), c.exec);
    }
}

TEST(Autostart, WritesAndRemovesEntriesInTheConfigFolder)
{
    test::TempDir dir;
    test::ScopedEnv env;
    env.set("XDG_CONFIG_HOME", dir.path().string());
    EXPECT_EQ(platform::autostart_entry_path("Quillmark"),
              (dir / "autostart/Quillmark.desktop").string());
    // Every character of the name outside letters and digits is percent-encoded, dots included, so
    // the file name keeps no slash or dot of its own.
    EXPECT_EQ(platform::autostart_entry_path("../x.y z"),
              (dir / "autostart/%2E%2E%2Fx%2Ey%20z.desktop").string());

    ASSERT_TRUE(platform::write_autostart_entry("Quillmark", "\"/usr/bin/quillmark\" --tray"));
    // The quotes of the command line are gone from Exec because the path needs none.
    EXPECT_EQ(
        dir.read("autostart/Quillmark.desktop"),
        "[Desktop Entry]\nType=Application\nName=Quillmark\nExec=/usr/bin/quillmark --tray\n");
    ASSERT_TRUE(platform::remove_autostart_entry("Quillmark"));
    EXPECT_FALSE(fs::exists(dir / "autostart/Quillmark.desktop"));
    // Removing an entry that is already gone still succeeds.
    EXPECT_TRUE(platform::remove_autostart_entry("Quillmark"));

    // A command line with no words removes the entry rather than writing an empty Exec.
    ASSERT_TRUE(platform::write_autostart_entry("Quillmark", "x"));
    ASSERT_TRUE(platform::write_autostart_entry("Quillmark", "  "));
    EXPECT_FALSE(fs::exists(dir / "autostart/Quillmark.desktop"));
}

TEST(Autostart, FailsWithoutAConfigFolder)
{
    test::ScopedEnv env;
    // With neither variable set there is no config folder and so no path. Writing fails with the
    // ENOENT text, while removing counts as done.
    env.set("XDG_CONFIG_HOME", std::nullopt);
    env.set("HOME", std::nullopt);
    EXPECT_EQ(platform::autostart_entry_path("Quillmark"), std::nullopt);
    auto written = platform::write_autostart_entry("Quillmark", "/usr/bin/quillmark");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "No such file or directory (os error 2)");
    EXPECT_TRUE(platform::remove_autostart_entry("Quillmark"));
}
