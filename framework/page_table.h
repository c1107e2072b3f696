#pragma once

#include "framework/page_key_hash.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// A page folder compiled into the program: every file brotli-compressed under the key "/" + its
// path in the folder, behind a perfect-hash index, with the security-policy hashes that the page
// server adds to HTML pages. The build-time generator (embed_pages in CMake) writes one constant
// of this type; all of it is constant data that lives as long as the program.

namespace framework {

enum class PolicyHashKind : std::uint64_t {
    Script = 0,
    Style = 1,
};

// A hash source for a policy directive: "'sha256-" + the base64 SHA-256 digest + "'".
struct PolicyHash {
    PolicyHashKind kind;
    std::string_view source;
};

// One file of the folder: its key and its bytes as one raw brotli stream.
struct PageEntry {
    std::string_view key;
    std::span<std::uint8_t const> data;
};

// The hashes that one page adds to the policy, besides the global ones.
struct PageHashList {
    std::string_view key;
    std::span<PolicyHash const> hashes;
};

struct EmbeddedPageTable {
    std::span<DisplacementPair const> pages_displacements;
    std::span<PageEntry const> page_entries; // In slot order.
    std::uint64_t pages_hash_key;
    std::span<PolicyHash const> global_hashes; // Apply to every HTML page.
    std::span<DisplacementPair const> lists_displacements;
    std::span<PageHashList const> page_hash_lists; // One per HTML page, in slot order.
    std::uint64_t lists_hash_key;

    // The decoded page stored under exactly this key (bytes compared as they are, case and all).
    // None when no entry has the key, or when its stream does not decode. Decodes afresh each
    // call; safe to call from several threads at once.
    std::optional<std::vector<std::uint8_t>> get_page(std::string_view key) const;

    // Every entry in slot order, with its stored (still compressed) bytes.
    std::span<PageEntry const> list_pages() const;

    // The global hashes in table order, then those of the key's own list when it has one.
    std::vector<PolicyHash> page_policy_hashes(std::string_view key) const;
};

} // namespace framework
