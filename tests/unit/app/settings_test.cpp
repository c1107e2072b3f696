/*
 * Checks the pure helpers behind the stored settings: where the default screenshot folder and the
 * settings directory come from under different environments, the exact JSON text written for a
 * settings record, how strings are escaped, and the autostart command line. Each table-driven case
 * builds its own temporary config directory and scoped environment, so no case sees another case's
 * variables.
 */
#include "app/settings.h"

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

using quillmark::Settings;

TEST(Settings, DefaultFolderFallsBackFromDocumentsToHomeToRelative)
{
    struct Case {
        std::optional<std::string> home;
        std::optional<std::string> user_dirs;
        std::string folder;
    };
    // Cases: a documents entry in user-dirs.dirs with $HOME expanded; no entry falls back to HOME;
    // a trailing slash on HOME gives no doubled slash; an invalid UTF-8 byte in HOME comes out as
    // the replacement character; no HOME at all leaves a relative path; an absolute documents
    // entry is used even without HOME.
    Case const cases[] = {
        { "/home/u", "XDG_DOCUMENTS_DIR=\"$HOME/Документы\"\n",
          "/home/u/Документы/Quillmark/Screenshots" },
        { "/home/u", std::nullopt, "/home/u/Quillmark/Screenshots" },
        { "/home/u/", std::nullopt, "/home/u/Quillmark/Screenshots" },
        { "/home/\xFF", std::nullopt, "/home/\xEF\xBF\xBD/Quillmark/Screenshots" },
        { std::nullopt, std::nullopt, "Quillmark/Screenshots" },
        { std::nullopt, "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n", "/srv/docs/Quillmark/Screenshots" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.home) + " " + testing::PrintToString(c.user_dirs));
        test::TempDir config;
        if (c.user_dirs)
            config.write("user-dirs.dirs", *c.user_dirs);
        test::ScopedEnv env;
        env.set("HOME", c.home);
        env.set("XDG_CONFIG_HOME", config.path().string());
        // The hotkey and both flags are fixed defaults; only the folder depends on the
        // environment.
        EXPECT_EQ(quillmark::default_settings(),
                  (Settings { "PrintScreen", c.folder, false, false }));
    }
}

TEST(Settings, DirectoryIsQuillmarkInTheDataFolderOrHere)
{
    struct Case {
        std::optional<std::string> home, data_home;
        std::string dir;
    };
    // XDG_DATA_HOME wins over HOME/.local/share, and with neither set the directory is relative to
    // the working directory.
    Case const cases[] = {
        { "/home/u", std::nullopt, "/home/u/.local/share/Quillmark" },
        { "/home/u", "/data", "/data/Quillmark" },
        { std::nullopt, std::nullopt, "./Quillmark" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.home) + " " + testing::PrintToString(c.data_home));
        test::ScopedEnv env;
        env.set("HOME", c.home);
        env.set("XDG_DATA_HOME", c.data_home);
        EXPECT_EQ(quillmark::settings_dir(), c.dir);
    }
}

TEST(Settings, WritesTheSixLineFile)
{
    EXPECT_EQ(quillmark::settings_to_json(
                  { "PrintScreen", "/home/u/Documents/Quillmark/Screenshots", false, false }),
              "{\n"
              "  \"hotkey\": \"PrintScreen\",\n"
              "  \"folder\": \"/home/u/Documents/Quillmark/Screenshots\",\n"
              "  \"autostart\": false,\n"
              "  \"telemetry\": false\n"
              "}");
    // Backslashes in a Windows-style path are doubled in the output, and true flags print as bare
    // true.
    EXPECT_EQ(
        quillmark::settings_to_json({ "Control+Shift+KeyS", "C:\\Users\\u\\Shots", true, true }),
        "{\n"
        "  \"hotkey\": \"Control+Shift+KeyS\",\n"
        "  \"folder\": \"C:\\\\Users\\\\u\\\\Shots\",\n"
        "  \"autostart\": true,\n"
        "  \"telemetry\": true\n"
        "}");
}

TEST(Settings, EscapesStringsAsJsonRequires)
{
    struct Case {
        std::string_view text, literal;
    };
    constexpr Case cases[] = {
        { "", "\"\"" },
        { "quote\" back\\slash /", "\"quote\\\" back\\\\slash /\"" },
        { "\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\"" },
        { std::string_view("\0\x01\x1f", 3), "\"\\u0000\\u0001\\u001f\"" },
        { "\x1b\x7f", "\"\\u001b\x7f\"" },
        { "Снимки экрана ✓", "\"Снимки экрана ✓\"" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(quillmark::json_string_literal(c.text), c.literal);
    }
}

TEST(Settings, RunValueQuotesTheProgram)
{
    // The whole path is quoted so the space stays inside one argument, and the tray flag follows
    // it.
    EXPECT_EQ(quillmark::run_command_line("/opt/Quill mark/quillmark"),
              "\"/opt/Quill mark/quillmark\" --tray");
}
