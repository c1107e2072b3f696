/*
 * Checks that up_to_page_value_limit keeps at most 1024 characters of a text, counting whole UTF-8
 * characters rather than bytes, and returns shorter texts unchanged.
 */
#include "installer/wizard/text_limit.h"

#include <gtest/gtest.h>

namespace installer::wizard {

TEST(TextLimit, CutsAfter1024CharactersKeepingUtf8Whole)
{
    std::string const latin(1030, 'a');
    EXPECT_EQ(up_to_page_value_limit(latin), std::string(1024, 'a'));
    EXPECT_EQ(up_to_page_value_limit(std::string(1024, 'a')), std::string(1024, 'a'));

    // Each "ж" is two bytes, so 1030 of them are cut after 1024 characters, at byte 2048, and
    // never inside a character.
    std::string cyrillic;
    for (int i = 0; i < 1030; ++i)
        cyrillic += "ж";
    auto const cut = up_to_page_value_limit(cyrillic);
    EXPECT_EQ(cut.size(), 2 * 1024u);
    EXPECT_EQ(cut, cyrillic.substr(0, 2 * 1024));

    EXPECT_EQ(up_to_page_value_limit("/home/anna/Снимки"), "/home/anna/Снимки");
    EXPECT_EQ(up_to_page_value_limit(""), "");
}

} // namespace installer::wizard
