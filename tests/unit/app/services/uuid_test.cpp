/*
 * Checks new_uuid_v4, which gives random version 4 UUIDs as 36 lower-case characters. Also checks
 * is_uuid_text, which accepts four forms: the hyphenated form in either case, 32 hex digits
 * without hyphens, the hyphenated form in braces, and the hyphenated form behind a lower-case
 * urn:uuid: prefix.
 */
#include "app/services/uuid.h"

#include <gtest/gtest.h>

#include <set>

using namespace quillmark::services;

TEST(Uuid, MakesLowerCaseVersion4Texts)
{
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        auto uuid = new_uuid_v4();
        ASSERT_TRUE(uuid.has_value()) << uuid.error();
        ASSERT_EQ(uuid->size(), 36u);
        EXPECT_TRUE(is_uuid_text(*uuid));
        // Index 14 holds the version digit and index 19 the variant digit, which must be 8, 9, a
        // or b.
        EXPECT_EQ((*uuid)[14], '4') << *uuid;
        EXPECT_NE(std::string("89ab").find((*uuid)[19]), std::string::npos) << *uuid;
        for (char c : *uuid)
            EXPECT_TRUE(c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << *uuid;
        seen.insert(*uuid);
    }
    // The 64 texts contain no repeat.
    EXPECT_EQ(seen.size(), 64u);
}

TEST(Uuid, RecognisesTheStandardForms)
{
    for (std::string_view text :
         { "67e55044-10b1-426f-9247-bb680e5fe0c8", "67E55044-10B1-426F-9247-BB680E5FE0C8",
           "67e5504410b1426f9247bb680e5fe0c8", "{67e55044-10b1-426f-9247-bb680e5fe0c8}",
           "urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8",
           "00000000-0000-0000-0000-000000000000" }) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(is_uuid_text(text));
    }
    // Rejected: one digit short or long, a wrong separator, a non-hex digit, braces around the
    // unhyphenated form, an unclosed brace, an upper-case prefix, the prefix on the unhyphenated
    // form, a leading space, and hyphens in the wrong places.
    for (std::string_view text :
         { "", "67e55044-10b1-426f-9247-bb680e5fe0c", "67e55044-10b1-426f-9247-bb680e5fe0c8a",
           "67e55044x10b1-426f-9247-bb680e5fe0c8", "67e55044-10b1-426f-9247-bb680e5fe0cg",
           "{67e5504410b1426f9247bb680e5fe0c8}", "{67e55044-10b1-426f-9247-bb680e5fe0c8",
           "URN:UUID:67e55044-10b1-426f-9247-bb680e5fe0c8",
           "urn:uuid:67e5504410b1426f9247bb680e5fe0c8", " 67e55044-10b1-426f-9247-bb680e5fe0c8",
           "67e5-5044-10b1-426f-9247-bb680e5fe0c8" }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(is_uuid_text(text));
    }
}
