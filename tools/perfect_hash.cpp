/*
 * Builds a perfect-hash map for a fixed key set by trying hash keys in a fixed pseudo-random
 * sequence. For each candidate, try_hash_key hashes every key, groups the keys into buckets of
 * about five and hands the buckets, fullest first, to Placement. Placement searches displacement
 * pairs until each bucket's keys land in free slots. If any bucket cannot be placed, the candidate
 * is dropped and the next hash key is tried, so the result depends only on the keys and their
 * order.
 */
#include "tools/perfect_hash.h"

#include "base/verify.h"

#include <algorithm>
#include <optional>

namespace tools {

namespace {

constexpr std::size_t keys_per_bucket = 5;
// A value no key index can take, marking a free slot.
constexpr std::size_t empty_slot = static_cast<std::size_t>(-1);

// The next candidate hash key (splitmix64), so that candidates are spread over all 64 bits.
std::uint64_t next_hash_key(std::uint64_t& state)
{
    state += 0x9e3779b97f4a7c15ull;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// Records which key holds each slot while buckets are placed one at a time; the slot count equals
// the key count, so a complete placement fills every slot.
class Placement {
  public:
    explicit Placement(std::span<framework::PageKeyHash const> hashes)
        : m_hashes(hashes), m_key_in_slot(hashes.size(), empty_slot), m_tried_in(hashes.size(), 0)
    {
    }

    // Places the bucket's keys with the first displacement pair that puts each of them into a
    // free slot of its own.
    std::optional<framework::DisplacementPair> place(std::span<std::size_t const> bucket)
    {
        // Both displacements run from 0 to slot count - 1, with d2 varying fastest, so the first
        // fitting pair in that order wins; with n slots that is at most n × n tries per bucket.
        auto const slot_count = static_cast<std::uint32_t>(m_hashes.size());
        for (std::uint32_t d1 = 0; d1 < slot_count; ++d1) {
            for (std::uint32_t d2 = 0; d2 < slot_count; ++d2) {
                framework::DisplacementPair const pair { d1, d2 };
                if (fits(bucket, pair)) {
                    // Slots are claimed only after the whole bucket fits, so a failed try leaves
                    // the map unchanged.
                    for (auto key : bucket)
                        m_key_in_slot[slot_of(key, pair)] = key;
                    return pair;
                }
            }
        }
        return std::nullopt;
    }

    // Moves the map out; callable only on an rvalue, once placement is finished.
    std::vector<std::size_t> key_in_slot() && { return std::move(m_key_in_slot); }

  private:
    std::size_t slot_of(std::size_t key, framework::DisplacementPair pair) const
    {
        return framework::displaced_slot(m_hashes[key], pair, m_hashes.size());
    }

    bool fits(std::span<std::size_t const> bucket, framework::DisplacementPair pair)
    {
        // A fresh mark per try tells the slots taken by this bucket's earlier keys.
        ++m_try;
        for (auto key : bucket) {
            auto const slot = slot_of(key, pair);
            // A slot is refused if an earlier bucket owns it or if an earlier key of this bucket
            // took it during this try.
            if (m_key_in_slot[slot] != empty_slot || m_tried_in[slot] == m_try)
                return false;
            m_tried_in[slot] = m_try;
        }
        return true;
    }

    std::span<framework::PageKeyHash const> m_hashes;
    std::vector<std::size_t> m_key_in_slot;
    // Per slot, the number of the last try that claimed it. Since m_try starts at 0 and is raised
    // before each try, no slot matches until claimed, and nothing needs clearing between tries.
    std::vector<std::uint64_t> m_tried_in;
    std::uint64_t m_try = 0;
};

std::optional<PerfectHash> try_hash_key(std::span<std::string const> keys, std::uint64_t hash_key)
{
    std::vector<framework::PageKeyHash> hashes;
    for (auto const& key : keys)
        hashes.push_back(framework::page_key_hash(key, hash_key));

    // Rounded up: 11 keys give 3 buckets, and 0 keys give none.
    auto const bucket_count = (keys.size() + keys_per_bucket - 1) / keys_per_bucket;
    std::vector<std::vector<std::size_t>> buckets(bucket_count);
    for (std::size_t key = 0; key < keys.size(); ++key)
        buckets[framework::bucket_of(hashes[key], bucket_count)].push_back(key);

    // The fullest buckets go first, while most slots are still free.
    std::vector<std::size_t> order(bucket_count);
    for (std::size_t bucket = 0; bucket < bucket_count; ++bucket)
        order[bucket] = bucket;
    // stable_sort keeps bucket index order among equal sizes, so the order, and with it the map,
    // is reproducible.
    std::ranges::stable_sort(order, std::greater<> {},
                             [&](std::size_t bucket) { return buckets[bucket].size(); });

    Placement placement(hashes);
    std::vector<framework::DisplacementPair> displacements(bucket_count, { 0, 0 });
    for (auto bucket : order) {
        // An empty bucket keeps the pair {0, 0}.
        if (buckets[bucket].empty())
            continue;
        auto pair = placement.place(buckets[bucket]);
        if (!pair)
            return std::nullopt;
        displacements[bucket] = *pair;
    }
    return PerfectHash { hash_key, std::move(displacements), std::move(placement).key_in_slot() };
}

} // namespace

PerfectHash build_perfect_hash(std::span<std::string const> keys)
{
    // Distinctness is checked on a sorted copy, but the search uses the keys in their given order,
    // so key_in_slot indexes the caller's span.
    std::vector<std::string> sorted(keys.begin(), keys.end());
    std::ranges::sort(sorted);
    VERIFY(std::ranges::adjacent_find(sorted) == sorted.end());

    // The candidate sequence always starts from state 0, which makes repeated builds from the same
    // keys identical.
    std::uint64_t state = 0;
    for (;;) {
        if (auto hash = try_hash_key(keys, next_hash_key(state)))
            return std::move(*hash);
    }
}

} // namespace tools
