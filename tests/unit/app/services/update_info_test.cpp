/*
 * Checks make_update_info, which copies a release's version and cuts its notes to their first 300
 * characters, and update_info_to_json, which writes the pair as compact JSON with the version
 * first. Characters are counted as Unicode code points rather than bytes, so two-byte letters and
 * four-byte emoji each count as one.
 */
#include "app/services/update_info.h"

#include <gtest/gtest.h>

using namespace quillmark::services;

static framework::updater::Release release_with_notes(std::optional<std::string> notes)
{
    framework::updater::Release release;
    release.version = "2.2.0-beta.1+7";
    release.notes = std::move(notes);
    return release;
}

static std::string repeated(std::string const& piece, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

TEST(UpdateInfo, KeepsTheFirst300CharactersOfTheNotes)
{
    struct Case {
        std::string name;
        std::optional<std::string> notes;
        std::string expected;
    };
    // In the mixed case, one letter plus 298 plus the emoji make exactly 300 characters, so only
    // the trailing z is cut; absent notes come out as an empty text.
    Case const cases[] = {
        { "301 Cyrillic letters", repeated("Ж", 301), repeated("Ж", 300) },
        { "300 letters", repeated("a", 300), repeated("a", 300) },
        { "astral characters", repeated("😀", 301), repeated("😀", 300) },
        { "mixed", "a" + repeated("é", 298) + "😀z", "a" + repeated("é", 298) + "😀" },
        { "short", "Исправления", "Исправления" },
        { "empty", "", "" },
        { "no notes", std::nullopt, "" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto info = make_update_info(release_with_notes(c.notes));
        EXPECT_EQ(info.version, "2.2.0-beta.1+7");
        EXPECT_EQ(info.notes, c.expected);
    }
    // 301 two-byte letters cut to 300 leave 600 bytes.
    EXPECT_EQ(make_update_info(release_with_notes(repeated("Ж", 301))).notes.size(), 600u);
}

TEST(UpdateInfo, WritesCompactJsonWithVersionFirst)
{
    struct Case {
        UpdateInfo info;
        std::string json;
    };
    Case const cases[] = {
        { { "2.2.0", "" }, R"({"version":"2.2.0","notes":""})" },
        { { "2.2.0", "Строка 1\nСтрока \"2\"\t\\ /" },
          "{\"version\":\"2.2.0\",\"notes\":\"Строка 1\\nСтрока \\\"2\\\"\\t\\\\ /\"}" },
        { { "3.0.0-rc.1", std::string("\x01", 1) },
          R"({"version":"3.0.0-rc.1","notes":"\u0001"})" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(update_info_to_json(c.info), c.json);
    }
}
