#pragma once

#include "framework/page_key_hash.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tools {

// A perfect-hash map over a fixed set of keys, as the embedded page table's lookup reads it.
struct PerfectHash {
    std::uint64_t hash_key;
    std::vector<framework::DisplacementPair> displacements; // One per bucket.
    std::vector<std::size_t> key_in_slot; // The index of the key that lands in each slot.
};

// Finds a hash key and, for each bucket of about five keys, a displacement pair such that every
// key lands in a slot of its own among keys.size() slots. The search is deterministic, so the
// same keys always give the same map. The keys must be distinct.
PerfectHash build_perfect_hash(std::span<std::string const> keys);

} // namespace tools
