/*
 * Checks split_records: the text is cut at each separator, a separator at the very end closes the
 * last record instead of starting an empty one, and empty text yields no records.
 */
#include "base/split.h"

#include <gtest/gtest.h>

using namespace std::string_view_literals;

TEST(SplitRecords, EachRecordEndsAtTheSeparatorOrTheEndOfTheText)
{
    struct Case {
        std::string_view text;
        char separator;
        std::vector<std::string_view> records;
    };
    // The sv suffix keeps the embedded NULs in the last two texts. Two separators in a row give an
    // empty record.
    Case const cases[] = {
        { "", '\n', {} },
        { "a", '\n', { "a" } },
        { "a\nb", '\n', { "a", "b" } },
        { "a\nb\n", '\n', { "a", "b" } },
        { "a\n\nb\n\n", '\n', { "a", "", "b", "" } },
        { "\n", '\n', { "" } },
        { "A=1\0B=2\0"sv, '\0', { "A=1", "B=2" } },
        { "A=1\0\0"sv, '\0', { "A=1", "" } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(split_records(c.text, c.separator), c.records);
    }
}
