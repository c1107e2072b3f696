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
    EXPECT_EQ(layout.pages_displacements.size(), 2u);
    for (std::size_t slot = 0; slot < layout.page_entries.size(); ++slot) {
        auto const& entry = layout.page_entries[slot];
        SCOPED_TRACE(entry.key);
        EXPECT_EQ(std::string(entry.data.begin(), entry.data.end()), entry.key);
        auto const hash = framework::page_key_hash(entry.key, layout.pages_hash_key);
        auto const pair = layout.pages_displacements[framework::bucket_of(hash, 2)];
        EXPECT_EQ(framework::displaced_slot(hash, pair, 9), slot);
    }
    EXPECT_EQ(layout.global_hashes, (std::vector<std::string> { "'sha256-a'", "'sha256-b'" }));

    ASSERT_EQ(layout.lists_displacements.size(), 1u);
    auto lists = layout.page_hash_lists;
    for (std::size_t slot = 0; slot < lists.size(); ++slot) {
        auto const hash = framework::page_key_hash(lists[slot], layout.lists_hash_key);
        EXPECT_EQ(framework::displaced_slot(hash, layout.lists_displacements[0], lists.size()),
                  slot);
    }
    std::ranges::sort(lists);
    EXPECT_EQ(lists, (std::vector<std::string> { "/editor.html", "/index.html", "/setup.html" }));
}
