/*
 * Tests how an installation identifier is read back from its file and how one is settled in a
 * settings folder. accepted_installation_id trims surrounding whitespace, including Unicode
 * spaces, and keeps any standard UUID form exactly as written. It rejects empty text, extra text,
 * bytes that are not valid UTF-8, and more than one line. settle_installation_id keeps an accepted
 * value and rewrites the file trimmed. Otherwise it makes a new 36-character UUID and writes it.
 */
#include "app/services/installation_id.h"

#include "app/services/uuid.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

using namespace quillmark::services;

// The hyphenated lowercase form, used as the base of most cases.
static std::string const plain = "67e55044-10b1-426f-9247-bb680e5fe0c8";

TEST(InstallationId, AcceptsStandardFormsAsTheyStand)
{
    struct Case {
        std::string file;
        std::optional<std::string> identifier;
    };
    // Braced, uppercase, unhyphenated and URN forms come back unchanged, not converted to the
    // plain form.
    Case const cases[] = {
        { plain, plain },
        { plain + "\n", plain },
        { "\r\n\t " + plain + " \r\n", plain },
        { "\xC2\xA0" + plain + "\xE3\x80\x80", plain }, // no-break and ideographic spaces
        { "{" + plain + "}", "{" + plain + "}" },
        { "67E55044-10B1-426F-9247-BB680E5FE0C8", "67E55044-10B1-426F-9247-BB680E5FE0C8" },
        { "67e5504410b1426f9247bb680e5fe0c8", "67e5504410b1426f9247bb680e5fe0c8" },
        { "urn:uuid:" + plain, "urn:uuid:" + plain },
        { "", std::nullopt },
        { "   \n", std::nullopt },
        { "not an identifier", std::nullopt },
        { plain + "x", std::nullopt },
        { plain + "\xFF", std::nullopt },
        { "\xC0\xA0" + plain, std::nullopt }, // an overlong encoding is not UTF-8
        { plain + "\n" + plain, std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(accepted_installation_id(c.file), c.identifier);
    }
}

TEST(InstallationId, MakesAndWritesANewIdentifierWhenThereIsNone)
{
    test::TempDir home;
    auto settings_dir = (home / "share" / "Quillmark").string();
    // The settings folder is nested under folders that do not exist, so settling has to create
    // them.
    auto identifier = settle_installation_id(settings_dir);
    ASSERT_TRUE(identifier.has_value()) << identifier.error();
    // 36 characters: 32 hex digits and four hyphens.
    EXPECT_EQ(identifier->size(), 36u);
    EXPECT_TRUE(is_uuid_text(*identifier));
    EXPECT_EQ(home.read("share/Quillmark/installation-id"), *identifier);
    // The second call finds the written file and returns the same identifier.
    auto again = settle_installation_id(settings_dir);
    ASSERT_TRUE(again.has_value()) << again.error();
    EXPECT_EQ(*again, *identifier);
}

TEST(InstallationId, KeepsAnAcceptedIdentifierAndRewritesItTrimmed)
{
    struct Case {
        std::string file;
        std::string identifier;
    };
    Case const cases[] = {
        { plain + "\n", plain },
        { "{" + plain + "}", "{" + plain + "}" },
        { "  67E55044-10B1-426F-9247-BB680E5FE0C8\r\n", "67E55044-10B1-426F-9247-BB680E5FE0C8" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.file);
        test::TempDir dir;
        dir.write("installation-id", c.file);
        auto identifier = settle_installation_id(dir.path().string());
        ASSERT_TRUE(identifier.has_value()) << identifier.error();
        EXPECT_EQ(*identifier, c.identifier);
        // The file now holds the trimmed identifier, with no whitespace or newline.
        EXPECT_EQ(dir.read("installation-id"), c.identifier);
    }
}

TEST(InstallationId, ReplacesAnythingElse)
{
    // Empty text, non-UUID text, and a valid UUID followed by an invalid UTF-8 byte are all
    // replaced.
    for (std::string file : { std::string(), std::string("garbage"), plain + "\xFF" }) {
        SCOPED_TRACE(file);
        test::TempDir dir;
        dir.write("installation-id", file);
        auto identifier = settle_installation_id(dir.path().string());
        ASSERT_TRUE(identifier.has_value()) << identifier.error();
        // Even the last case, which contains plain, gets a new identifier rather than its valid
        // prefix.
        EXPECT_NE(*identifier, plain);
        EXPECT_EQ(identifier->size(), 36u);
        EXPECT_EQ(dir.read("installation-id"), *identifier);
    }
}

TEST(InstallationId, FailsWhenTheFileCannotBeWritten)
{
    test::TempDir dir;
    dir.write("blocked", "a file where the settings folder should be");
    // The settings folder would have to be made under a plain file, so both creating the folder
    // and writing fail.
    auto identifier = settle_installation_id((dir / "blocked" / "Quillmark").string());
    ASSERT_FALSE(identifier.has_value());
    // The error names the full path of the file and appends the system's text.
    EXPECT_EQ(identifier.error(), "Cannot write the installation identifier to " +
                                      (dir / "blocked" / "Quillmark" / "installation-id").string() +
                                      ": Not a directory (os error 20)");
}
