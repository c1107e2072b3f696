/*
 * Lays out nine pages, three of them HTML. It checks that each entry sits in the slot
 * framework::key_slot computes, that script hashes pass through in order, and that the HTML keys
 * get a slot map of their own.
 */
#include "tools/table_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(LayOutTable, PutsPagesInSlotOrderAndGivesHtmlPagesTheirLists)
{
    std::vector<tools::StoredPage> pages;
    for (std::string_view key :
         { "/style.css", "/index.html", "/settings.js", "/setup.css", "/editor.html", "/editor.js",
           "/setup.js", "/icons.js", "/setup.html" })
        pages.push_back({ std::string(key), std::vector<std::uint8_t>(key.begin(), key.end()) });

    auto const layout = tools::lay_out_table(pages, { "'sha256-a'", "'sha256-b'" });
    ASSERT_EQ(layout.page_entries.size(), 9u);
    // Nine keys in buckets of five give two displacement pairs; the three HTML keys below need
    // one.
    EXPECT_EQ(layout.pages_displacements.size(), 2u);
    for (std::size_t slot = 0; slot < layout.page_entries.size(); ++slot) {
        auto const& entry = layout.page_entries[slot];
        SCOPED_TRACE(entry.key);
        EXPECT_EQ(std::string(entry.data.begin(), entry.data.end()), entry.key);
        EXPECT_EQ(
            framework::key_slot(entry.key, layout.pages_hash_key, layout.pages_displacements, 9),
            slot);
    }
    EXPECT_EQ(layout.global_hashes, (std::vector<std::string> { "'sha256-a'", "'sha256-b'" }));

    ASSERT_EQ(layout.lists_displacements.size(), 1u);
    auto lists = layout.page_hash_lists;
    for (std::size_t slot = 0; slot < lists.size(); ++slot) {
        EXPECT_EQ(framework::key_slot(lists[slot], layout.lists_hash_key,
                                      layout.lists_displacements, lists.size()),
                  slot);
    }
    // The list slots are in hash order, so they are sorted before comparing with the expected
    // keys.
    std::ranges::sort(lists);
    EXPECT_EQ(lists, (std::vector<std::string> { "/editor.html", "/index.html", "/setup.html" }));
}
