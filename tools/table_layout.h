#pragma once

#include "framework/page_key_hash.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct StoredPage {
    std::string key;                // "/" + the file's path in the page folder.
    std::vector<std::uint8_t> data; // The compressed stream.
};

// An embedded page table laid out as the program will hold it: every list in slot order.
struct TableLayout {
    std::vector<framework::DisplacementPair> pages_displacements;
    std::vector<StoredPage> page_entries;
    std::uint64_t pages_hash_key;
    std::vector<std::string> global_hashes; // Script sources, in the order given.
    std::vector<framework::DisplacementPair> lists_displacements;
    std::vector<std::string> page_hash_lists; // The HTML keys; each of their lists is empty.
    std::uint64_t lists_hash_key;
};

// Puts the pages into the slots of a perfect-hash map, and gives each HTML page (a key ending
// in ".html") an empty hash list in a map of its own. The keys must be distinct.
TableLayout lay_out_table(std::vector<StoredPage> pages, std::vector<std::string> script_hashes);

} // namespace tools
