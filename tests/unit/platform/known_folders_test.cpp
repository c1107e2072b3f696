/*
 * Tests platform::known_folder against the XDG environment rules. Each case sets HOME and the XDG
 * variables through test::ScopedEnv, then compares the folder found with the expected one, where
 * nullopt means no folder. The Documents and Desktop folders come from a user-dirs.dirs file.
 * folder_with_user_dirs writes that file into a test::TempDir and points XDG_CONFIG_HOME at it
 * before asking.
 */
#include "platform/known_folders.h"

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

using platform::KnownFolder;

// The folder as found with HOME=/home/u and a config folder whose user-dirs.dirs holds the text.
static std::optional<std::string> folder_with_user_dirs(KnownFolder folder,
                                                        std::string_view user_dirs)
{
    // The temporary folder is declared before the environment, so it is destroyed after it.
    test::TempDir config;
    config.write("user-dirs.dirs", user_dirs);
    test::ScopedEnv env;
    env.set("HOME", "/home/u");
    env.set("XDG_CONFIG_HOME", config.path().string());
    // The result is built before config and env are destroyed, so the lookup sees both.
    return platform::known_folder(folder);
}

TEST(KnownFolders, FollowTheXdgVariablesAndHome)
{
    struct Case {
        std::optional<std::string> home, data_home, config_home;
        KnownFolder folder;
        std::optional<std::string> expected;
    };
    // XDG_DATA_HOME counts only when it is absolute and not empty, and then it needs no HOME.
    // Otherwise the folder is HOME/.local/share, or none without HOME. Profile is HOME itself, but
    // only when HOME is absolute. XDG_CONFIG_HOME replaces HOME/.config.
    Case const cases[] = {
        { "/home/u", std::nullopt, std::nullopt, KnownFolder::LocalAppData,
          "/home/u/.local/share" },
        { "/home/u", "/data", std::nullopt, KnownFolder::LocalAppData, "/data" },
        { "/home/u", "relative/data", std::nullopt, KnownFolder::LocalAppData,
          "/home/u/.local/share" },
        { "/home/u", "", std::nullopt, KnownFolder::LocalAppData, "/home/u/.local/share" },
        { std::nullopt, std::nullopt, std::nullopt, KnownFolder::LocalAppData, std::nullopt },
        { std::nullopt, "/data", std::nullopt, KnownFolder::LocalAppData, "/data" },
        { "/home/u", std::nullopt, std::nullopt, KnownFolder::Profile, "/home/u" },
        { "", std::nullopt, std::nullopt, KnownFolder::Profile, std::nullopt },
        { "home/u", std::nullopt, std::nullopt, KnownFolder::Profile, std::nullopt },
        { std::nullopt, std::nullopt, std::nullopt, KnownFolder::Profile, std::nullopt },
        { "/home/u", std::nullopt, std::nullopt, KnownFolder::Config, "/home/u/.config" },
        { "/home/u", std::nullopt, "/etc/u", KnownFolder::Config, "/etc/u" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.home) + " " + testing::PrintToString(c.data_home) +
                     " " + std::to_string(static_cast<int>(c.folder)));
        test::ScopedEnv env;
        // Every case sets all three variables, passing its nullopt fields too, so each case
        // describes the whole environment the lookup sees.
        env.set("HOME", c.home);
        env.set("XDG_DATA_HOME", c.data_home);
        env.set("XDG_CONFIG_HOME", c.config_home);
        EXPECT_EQ(platform::known_folder(c.folder), c.expected);
    }
}

TEST(KnownFolders, ReadTheDocumentsFolderFromUserDirs)
{
    struct Case {
        std::string_view user_dirs;
        std::optional<std::string> expected;
    };
    // The expected values show the rules of the file. Indentation, spaces around '=', comment
    // lines and other keys are passed over, and the last matching line wins. The value must be
    // fully double-quoted. $HOME is replaced only as a whole word, backslash-quote gives a quote,
    // and a trailing slash is dropped. A relative value gives no folder.
    Case const cases[] = {
        { "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", "/home/u/Documents" },
        { "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_DOCUMENTS_DIR = "
          "\"$HOME/Документы\"\n",
          "/home/u/Документы" },
        { "XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n", "/srv/docs" },
        { "XDG_DOCUMENTS_DIR=\"$HOME\"\n", "/home/u" },
        { "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n", "/home/u/My \"Docs\"" },
        { "XDG_DOCUMENTS_DIR=\"$HOME/a\"\nXDG_DOCUMENTS_DIR=\"$HOME/b\"\n", "/home/u/b" },
        { "XDG_DOCUMENTS_DIR=\"relative\"\n", std::nullopt },
        { "XDG_DOCUMENTS_DIR=\"$HOMEX/a\"\n", std::nullopt },
        { "XDG_DOCUMENTS_DIR=$HOME/Documents\n", std::nullopt },
        { "XDG_DOCUMENTS_DIR=\"$HOME/Documents\n", std::nullopt },
        { "XDG_MUSIC_DIR=\"$HOME/Music\"\n", std::nullopt },
        { "", std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.user_dirs);
        // Every case runs with HOME=/home/u, which is what $HOME expands to in the expected paths.
        EXPECT_EQ(folder_with_user_dirs(KnownFolder::Documents, c.user_dirs), c.expected);
    }
}

// The config folder is left empty, so there is no user-dirs.dirs file, and Documents, unlike
// Desktop, then has no folder under HOME to fall back on.
TEST(KnownFolders, HaveNoDocumentsFolderWithoutUserDirs)
{
    test::TempDir config;
    test::ScopedEnv env;
    env.set("HOME", "/home/u");
    env.set("XDG_CONFIG_HOME", config.path().string());
    EXPECT_EQ(platform::known_folder(KnownFolder::Documents), std::nullopt);
}

TEST(KnownFolders, ReadTheDesktopFolderFromUserDirsElseBelowHome)
{
    struct Case {
        std::string_view user_dirs;
        std::string expected;
    };
    // Desktop falls back to HOME/Desktop both when its key is missing and when its value is
    // relative.
    Case const cases[] = {
        { "XDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"\nXDG_DOCUMENTS_DIR=\"$HOME/D\"\n",
          "/home/u/Рабочий стол" },
        { "XDG_DOCUMENTS_DIR=\"$HOME/D\"\n", "/home/u/Desktop" },
        { "XDG_DESKTOP_DIR=\"relative\"\n", "/home/u/Desktop" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.user_dirs);
        EXPECT_EQ(folder_with_user_dirs(KnownFolder::Desktop, c.user_dirs), c.expected);
    }
}
