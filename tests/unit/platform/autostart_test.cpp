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
    env.set("XDG_CONFIG_DIRS", (dir / "xdg").string());
    EXPECT_EQ(platform::autostart_entry_path("Quillmark"),
              (dir / "autostart/Quillmark.desktop").string());
    EXPECT_EQ(platform::autostart_entry_path("../x.y z"),
              (dir / "autostart/%2E%2E%2Fx%2Ey%20z.desktop").string());

    ASSERT_TRUE(platform::write_autostart_entry("Quillmark", "\"/usr/bin/quillmark\" --tray"));
    EXPECT_EQ(
        dir.read("autostart/Quillmark.desktop"),
        "[Desktop Entry]\nType=Application\nName=Quillmark\nExec=/usr/bin/quillmark --tray\n");
    ASSERT_TRUE(platform::disable_autostart_entry("Quillmark"));
    EXPECT_FALSE(fs::exists(dir / "autostart/Quillmark.desktop"));
    EXPECT_TRUE(platform::disable_autostart_entry("Quillmark"));

    ASSERT_TRUE(platform::write_autostart_entry("Quillmark", "x"));
    ASSERT_TRUE(platform::write_autostart_entry("Quillmark", "  "));
    EXPECT_FALSE(fs::exists(dir / "autostart/Quillmark.desktop"));
}

TEST(Autostart, FailsWithoutAConfigFolder)
{
    test::ScopedEnv env;
    test::TempDir dir;
    env.set("XDG_CONFIG_HOME", std::nullopt);
    env.set("HOME", std::nullopt);
    env.set("XDG_CONFIG_DIRS", dir.path().string());
    EXPECT_EQ(platform::autostart_entry_path("Quillmark"), std::nullopt);
    auto written = platform::write_autostart_entry("Quillmark", "/usr/bin/quillmark");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "No such file or directory (os error 2)");
    EXPECT_TRUE(platform::disable_autostart_entry("Quillmark"));
    // An entry of the system's that only a user entry could hide.
    dir.write("autostart/Quillmark.desktop", "[Desktop Entry]\nExec=/usr/bin/quillmark\n");
    auto disabled = platform::disable_autostart_entry("Quillmark");
    ASSERT_FALSE(disabled);
    EXPECT_EQ(disabled.error(), "No such file or directory (os error 2)");
}

namespace {

constexpr std::string_view started = "[Desktop Entry]\nType=Application\nExec=/usr/bin/q\n";
constexpr std::string_view hidden = "[Desktop Entry]\nType=Application\nHidden=true\n";

// A user's config folder and two system config folders, "sys1" before "sys2", in a temp dir.
struct EntryFolders {
    EntryFolders()
    {
        env.set("XDG_CONFIG_HOME", (dir / "user").string());
        env.set("XDG_CONFIG_DIRS",
                "relative:" + (dir / "sys1").string() + "::" + (dir / "sys2").string());
    }
    void place(std::string_view folder, std::optional<std::string_view> entry) const
    {
        if (entry)
            dir.write(std::string(folder) + "/autostart/Quillmark.desktop", *entry);
    }

    test::TempDir dir;
    test::ScopedEnv env;
};

} // namespace

TEST(Autostart, TellsWhetherTheSessionStartsAnEntry)
{
    struct Case {
        char const* what;
        std::optional<std::string_view> user, sys1, sys2;
        bool enabled;
    };
    using std::nullopt;
    Case const cases[] = {
        { "no entry", nullopt, nullopt, nullopt, false },
        { "the user's", started, nullopt, nullopt, true },
        { "hidden", hidden, nullopt, nullopt, false },
        { "not hidden", "[Desktop Entry]\nExec=q\nHidden=false\n", nullopt, nullopt, true },
        { "switched off", "[Desktop Entry]\nExec=q\nX-GNOME-Autostart-enabled=false\n", nullopt,
          nullopt, false },
        { "switched on", "[Desktop Entry]\nExec=q\nX-GNOME-Autostart-enabled=true\n", nullopt,
          nullopt, true },
        { "hidden in another group", "[Desktop Entry]\nExec=q\n[Desktop Action x]\nHidden=true\n",
          nullopt, nullopt, true },
        { "not a desktop entry", "Exec=q\n", started, nullopt, false },
        { "no desktop entry group", "[Other]\nExec=q\n", started, nullopt, false },
        { "only the system's", nullopt, started, nullopt, true },
        { "only the later system folder's", nullopt, nullopt, started, true },
        { "the first system folder's hidden", nullopt, hidden, started, false },
        { "the user's hides the system's", hidden, started, started, false },
        { "the user's over a hidden system one", started, hidden, nullopt, true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        EntryFolders folders;
        folders.place("user", c.user);
        folders.place("sys1", c.sys1);
        folders.place("sys2", c.sys2);
        EXPECT_EQ(platform::autostart_entry_enabled("Quillmark"), c.enabled);
    }
}

TEST(Autostart, AFolderInPlaceOfTheUsersEntryStartsNothing)
{
    EntryFolders folders;
    fs::create_directories(folders.dir / "user/autostart/Quillmark.desktop");
    folders.place("sys1", started);
    EXPECT_FALSE(platform::autostart_entry_enabled("Quillmark"));
}

TEST(Autostart, DisablingLeavesNoEntryThatStarts)
{
    struct Case {
        char const* what;
        std::optional<std::string_view> user, sys1;
        // The user's entry afterwards.
        std::optional<std::string_view> left;
    };
    using std::nullopt;
    constexpr std::string_view hiding =
        "[Desktop Entry]\nType=Application\nName=Quillmark\nHidden=true\n";
    Case const cases[] = {
        { "the user's", started, nullopt, nullopt },
        { "none", nullopt, nullopt, nullopt },
        { "a system one", nullopt, started, hiding },
        { "the user's and a system one", started, started, hiding },
        { "a hidden system one", started, hidden, nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        EntryFolders folders;
        folders.place("user", c.user);
        folders.place("sys1", c.sys1);
        auto disabled = platform::disable_autostart_entry("Quillmark");
        ASSERT_TRUE(disabled) << disabled.error();
        EXPECT_FALSE(platform::autostart_entry_enabled("Quillmark"));
        auto entry = folders.dir / "user/autostart/Quillmark.desktop";
        if (c.left)
            EXPECT_EQ(folders.dir.read("user/autostart/Quillmark.desktop"), *c.left);
        else
            EXPECT_FALSE(fs::exists(entry));

        // Writing it again starts it again, over the system's.
        ASSERT_TRUE(platform::write_autostart_entry("Quillmark", "/usr/bin/quillmark"));
        EXPECT_TRUE(platform::autostart_entry_enabled("Quillmark"));
    }
}
