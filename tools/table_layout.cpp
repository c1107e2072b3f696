/*
 * Orders pages by a perfect-hash map over their keys and builds a second map over the HTML keys
 * alone. Both are returned, with the script hashes, as one TableLayout.
 */
#include "tools/table_layout.h"

#include "tools/perfect_hash.h"

#include <utility>

namespace tools {

TableLayout lay_out_table(std::vector<StoredPage> pages, std::vector<std::string> script_hashes)
{
    std::vector<std::string> page_keys;
    std::vector<std::string> html_keys;
    for (auto const& page : pages) {
        page_keys.push_back(page.key);
        // The match is case-sensitive, so "/A.HTML" gets no list.
        if (page.key.ends_with(".html"))
            html_keys.push_back(page.key);
    }

    auto page_map = build_perfect_hash(page_keys);
    std::vector<StoredPage> page_entries;
    // key_in_slot names each page index exactly once, so no entry is read after it has been moved
    // from.
    for (auto key : page_map.key_in_slot)
        page_entries.push_back(std::move(pages[key]));

    auto list_map = build_perfect_hash(html_keys);
    std::vector<std::string> page_hash_lists;
    for (auto key : list_map.key_in_slot)
        page_hash_lists.push_back(html_keys[key]);

    // The values follow TableLayout's field order, which this aggregate initialization relies on.
    return TableLayout { std::move(page_map.displacements),
                         std::move(page_entries),
                         page_map.hash_key,
                         std::move(script_hashes),
                         std::move(list_map.displacements),
                         std::move(page_hash_lists),
                         list_map.hash_key };
}

} // namespace tools
