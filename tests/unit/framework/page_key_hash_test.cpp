/*
 * Checks siphash128, which runs SipHash with c compression and d finalization rounds under a key
 * given as two 64-bit words and returns two 64-bit words. Also checks page_key_hash, which splits
 * SipHash-1-3 of a key into the parts g, f1 and f2. displaced_slot and bucket_of then pick a slot
 * and a bucket from those parts with 32-bit arithmetic.
 */
#include "framework/page_key_hash.h"

#include <gtest/gtest.h>

#include <string>

// The reference vectors of SipHash-2-4 with 128-bit output: key 00 01 .. 0f, message 00 01 ..
// of the given length, output as 16 little-endian bytes.
TEST(SipHash128, MatchesTheReferenceVectors)
{
    struct Case {
        std::size_t length;
        std::uint64_t word1, word2;
    };
    constexpr Case cases[] = {
        { 0, 0xe6a825ba047f81a3ull, 0x930255c71472f66dull },
        { 1, 0x44af996bd8c187daull, 0x45fc229b11597634ull },
        { 8, 0x61f55862baa9623bull, 0xb49714f364e2830full },
        { 15, 0x11a8b03399e99354ull, 0xd9c3cf970fec087eull },
        { 16, 0xbb54b067caa4e26eull, 0x77052385bf1533fdull },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.length);
        std::string message;
        for (std::size_t i = 0; i < c.length; ++i)
            message.push_back(static_cast<char>(i));
        auto const hash =
            framework::siphash128<2, 4>(0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull, message);
        EXPECT_EQ(hash.word1, c.word1);
        EXPECT_EQ(hash.word2, c.word2);
    }
}

TEST(PageKeyHash, TakesItsPartsFromSipHash13UnderZeroAndTheKey)
{
    constexpr std::uint64_t hash_key = 0x243f6a8885a308d3ull;
    // The empty key hashes too, so an empty path still has parts.
    for (std::string_view key : { "", "/index.html", "/a-rather-longer-key/with/parts.js" }) {
        SCOPED_TRACE(key);
        auto const words = framework::siphash128<1, 3>(0, hash_key, key);
        auto const hash = framework::page_key_hash(key, hash_key);
        // g is the upper half of the first word, f1 is its lower half, and f2 is the lower half of
        // the second word.
        EXPECT_EQ(hash.g, words.word1 >> 32);
        EXPECT_EQ(hash.f1, words.word1 & 0xffffffffu);
        EXPECT_EQ(hash.f2, words.word2 & 0xffffffffu);
    }
}

TEST(PageKeyHash, DisplacesWithThirtyTwoBitWrapBeforeTheRemainder)
{
    framework::PageKeyHash const hash { 7, 0xffffffffu, 0x80000000u };
    // 3 * 0xffffffff + 5 + 0x80000000 wraps to 0x80000002 before the remainder by 9 is taken.
    EXPECT_EQ(framework::displaced_slot(hash, { 3, 5 }, 9), 0x80000002u % 9);
    // With g = 7 and two buckets, the bucket is 1.
    EXPECT_EQ(framework::bucket_of(hash, 2), 1u);
}
