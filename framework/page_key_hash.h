#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The hash behind the perfect-hash maps of an embedded page table. The build-time generator and
// the run-time lookup both use these functions, so that a table always finds its own keys.

namespace framework {

// The two displacements that one bucket of keys was given when its map was generated.
struct DisplacementPair {
    std::uint32_t d1;
    std::uint32_t d2;
};

// The two 64-bit output words of a 128-bit SipHash.
struct SipHash128 {
    std::uint64_t word1;
    std::uint64_t word2;
};

// The parts of a key's hash: g picks the displacement pair, f1 and f2 are displaced into a slot.
struct PageKeyHash {
    std::uint32_t g;
    std::uint32_t f1;
    std::uint32_t f2;
};

namespace internal {

constexpr std::uint64_t rotate_left(std::uint64_t value, int bits)
{
    return (value << bits) | (value >> (64 - bits));
}

struct SipState {
    std::uint64_t v0, v1, v2, v3;

    constexpr void round()
    {
        v0 += v1;
        v1 = rotate_left(v1, 13);
        v1 ^= v0;
        v0 = rotate_left(v0, 32);
        v2 += v3;
        v3 = rotate_left(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotate_left(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotate_left(v1, 17);
        v1 ^= v2;
        v2 = rotate_left(v2, 32);
    }
    constexpr void rounds(int count)
    {
        for (int i = 0; i < count; ++i)
            round();
    }
    constexpr std::uint64_t folded() const { return v0 ^ v1 ^ v2 ^ v3; }
};

} // namespace internal

// SipHash with 128-bit output under the keys k0 and k1, with the given numbers of compression
// and finalisation rounds (SipHash-2-4 is <2, 4>, SipHash-1-3 is <1, 3>).
template <int CompressionRounds, int FinalizationRounds>
constexpr SipHash128 siphash128(std::uint64_t k0, std::uint64_t k1, std::string_view bytes)
{
    internal::SipState state { k0 ^ 0x736f6d6570736575ull, k1 ^ 0x646f72616e646f6dull ^ 0xee,
                               k0 ^ 0x6c7967656e657261ull, k1 ^ 0x7465646279746573ull };
    auto const byte_at = [&](std::size_t index) {
        return static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[index]));
    };
    std::size_t const whole = bytes.size() - bytes.size() % 8;
    for (std::size_t offset = 0; offset < whole; offset += 8) {
        std::uint64_t word = 0;
        for (int i = 0; i < 8; ++i)
            word |= byte_at(offset + i) << (8 * i);
        state.v3 ^= word;
        state.rounds(CompressionRounds);
        state.v0 ^= word;
    }
    // The last word carries the remaining bytes and, in its top byte, the length.
    std::uint64_t last = static_cast<std::uint64_t>(bytes.size()) << 56;
    for (std::size_t i = whole; i < bytes.size(); ++i)
        last |= byte_at(i) << (8 * (i - whole));
    state.v3 ^= last;
    state.rounds(CompressionRounds);
    state.v0 ^= last;

    state.v2 ^= 0xee;
    state.rounds(FinalizationRounds);
    std::uint64_t const word1 = state.folded();
    state.v1 ^= 0xdd;
    state.rounds(FinalizationRounds);
    return { word1, state.folded() };
}

// Hashes a key's bytes with SipHash-1-3 (128-bit output) under the keys 0 and hash_key.
constexpr PageKeyHash page_key_hash(std::string_view key, std::uint64_t hash_key)
{
    auto const hash = siphash128<1, 3>(0, hash_key, key);
    return { static_cast<std::uint32_t>(hash.word1 >> 32), static_cast<std::uint32_t>(hash.word1),
             static_cast<std::uint32_t>(hash.word2) };
}

// The position of the displacement pair that a key's bucket uses, among pair_count pairs.
constexpr std::size_t bucket_of(PageKeyHash hash, std::size_t pair_count)
{
    return hash.g % pair_count;
}

// The slot of a key among slot_count slots, once its bucket's displacement pair is known. The
// arithmetic wraps at 32 bits before the remainder is taken.
constexpr std::size_t displaced_slot(PageKeyHash hash, DisplacementPair pair,
                                     std::size_t slot_count)
{
    std::uint32_t const mixed = pair.d1 * hash.f1 + pair.d2 + hash.f2;
    return mixed % slot_count;
}

// The one slot among slot_count where a map with these displacements and hash key can hold the
// key. The map has at least one displacement pair and one slot.
constexpr std::size_t key_slot(std::string_view key, std::uint64_t hash_key,
                               std::span<DisplacementPair const> displacements,
                               std::size_t slot_count)
{
    auto const hash = page_key_hash(key, hash_key);
    return displaced_slot(hash, displacements[bucket_of(hash, displacements.size())], slot_count);
}

} // namespace framework
