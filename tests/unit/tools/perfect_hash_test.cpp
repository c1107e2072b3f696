/*
 * Checks build_perfect_hash for key sets of several sizes: the bucket count, that the slots are a
 * permutation of the keys, that framework::key_slot finds each key in its slot, and that two
 * builds agree.
 */
#include "tools/perfect_hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

static std::vector<std::string> page_keys(std::size_t count)
{
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < count; ++i)
        keys.push_back("/page-" + std::to_string(i) + (i % 3 == 0 ? ".html" : ".js"));
    return keys;
}

TEST(BuildPerfectHash, GivesEveryKeyASlotOfItsOwnThatTheLookupFinds)
{
    // The counts sit on both sides of the five-key bucket size, such as 5 and 6 or 10 and 11, plus
    // zero keys.
    for (std::size_t count : { 0u, 1u, 2u, 3u, 5u, 6u, 9u, 10u, 11u, 64u, 500u }) {
        SCOPED_TRACE(count);
        auto const keys = page_keys(count);
        auto const map = tools::build_perfect_hash(keys);
        // Buckets are whole groups of five rounded up: 11 keys give (11 + 4) / 5 = 3.
        EXPECT_EQ(map.displacements.size(), (count + 4) / 5);
        ASSERT_EQ(map.key_in_slot.size(), count);

        auto sorted_slots = map.key_in_slot;
        // Once sorted, slot i holding i for every i proves each key was placed exactly once and no
        // slot was left empty.
        std::ranges::sort(sorted_slots);
        for (std::size_t i = 0; i < count; ++i)
            ASSERT_EQ(sorted_slots[i], i) << "not one slot per key";

        for (std::size_t slot = 0; slot < count; ++slot) {
            auto const& key = keys[map.key_in_slot[slot]];
            EXPECT_EQ(framework::key_slot(key, map.hash_key, map.displacements, count), slot)
                << key;
        }
    }
}

TEST(BuildPerfectHash, GivesTheSameMapForTheSameKeys)
{
    auto const keys = page_keys(9);
    // Two separate builds must agree field by field, since the hash key search starts from the
    // same state each time.
    auto const first = tools::build_perfect_hash(keys);
    auto const second = tools::build_perfect_hash(keys);
    EXPECT_EQ(first.hash_key, second.hash_key);
    EXPECT_EQ(first.key_in_slot, second.key_in_slot);
    ASSERT_EQ(first.displacements.size(), second.displacements.size());
    for (std::size_t i = 0; i < first.displacements.size(); ++i) {
        EXPECT_EQ(first.displacements[i].d1, second.displacements[i].d1);
        EXPECT_EQ(first.displacements[i].d2, second.displacements[i].d2);
    }
}
