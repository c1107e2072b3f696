#include "codec/internal/deflate_blocks.h"

#include "tests/unit/codec/test_images.h"

#include <gtest/gtest.h>

#include <libdeflate.h>
#include <zlib.h>

#include <functional>
#include <random>

using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes sample_data(std::size_t size, int kind)
{
    Bytes data(size);
    std::mt19937 random(unsigned(size * 7 + kind));
    for (std::size_t i = 0; i < size; ++i) {
        switch (kind) {
        case 0:
            data[i] = std::uint8_t(random());
            break;
        case 1:
            data[i] = 0;
            break;
        default:
            // Words from a small vocabulary: many matches of every length and distance.
            data[i] = std::uint8_t(
                "the quick brown fox jumps over the lazy dog "[(i * 7 + random() % 3) % 44]);
            break;
        }
    }
    return data;
}

Bytes with_libdeflate(Bytes const& data, int level)
{
    auto* compressor = libdeflate_alloc_compressor(level);
    Bytes out(libdeflate_deflate_compress_bound(compressor, data.size()) +
              codec::internal::continuation_bytes);
    auto size =
        libdeflate_deflate_compress(compressor, data.data(), data.size(), out.data(), out.size());
    libdeflate_free_compressor(compressor);
    out.resize(size);
    return out;
}

Bytes with_zlib(Bytes const& data, int level, int strategy)
{
    z_stream z {};
    deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy);
    Bytes out(deflateBound(&z, uLong(data.size())) + 16);
    z.next_in = const_cast<std::uint8_t*>(data.data());
    z.avail_in = uInt(data.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

struct Compressor {
    char const* name;
    std::function<Bytes(Bytes const&)> compress;
};

std::vector<Compressor> compressors()
{
    std::vector<Compressor> all;
    for (int level : { 0, 1, 2, 6, 9, 12 })
        all.push_back(
            { "libdeflate", [level](Bytes const& d) { return with_libdeflate(d, level); } });
    all.push_back(
        { "zlib default", [](Bytes const& d) { return with_zlib(d, 6, Z_DEFAULT_STRATEGY); } });
    all.push_back(
        { "zlib stored", [](Bytes const& d) { return with_zlib(d, 0, Z_DEFAULT_STRATEGY); } });
    all.push_back({ "zlib fixed", [](Bytes const& d) { return with_zlib(d, 6, Z_FIXED); } });
    all.push_back(
        { "zlib Huffman only", [](Bytes const& d) { return with_zlib(d, 6, Z_HUFFMAN_ONLY); } });
    all.push_back({ "zlib run-length", [](Bytes const& d) { return with_zlib(d, 6, Z_RLE); } });
    return all;
}

} // namespace

TEST(DeflateBlocks, JoinsStreamsThatInflateToTheJoinedData)
{
    for (auto const& compressor : compressors()) {
        for (std::size_t size : { 0, 1, 100, 70000, 300000 }) {
            for (int kind = 0; kind < 3; ++kind) {
                SCOPED_TRACE(std::string(compressor.name) + " size " + std::to_string(size) +
                             " kind " + std::to_string(kind));
                auto first = sample_data(size, kind);
                auto second = sample_data(size / 2 + 3, kind + 1);
                auto stream = compressor.compress(first);
                ASSERT_TRUE(codec::internal::find_final_block(stream).has_value());
                stream.resize(stream.size() + codec::internal::continuation_bytes);
                stream.resize(codec::internal::continue_deflate_stream(
                    stream.data(), stream.size() - codec::internal::continuation_bytes));
                auto tail = compressor.compress(second);
                stream.insert(stream.end(), tail.begin(), tail.end());

                auto joined = test::inflate_zlib(stream, -15);
                ASSERT_TRUE(joined.has_value());
                auto expected = first;
                expected.insert(expected.end(), second.begin(), second.end());
                EXPECT_EQ(*joined, expected);
            }
        }
    }
}

TEST(DeflateBlocks, FindsTheEndOfTheFinalBlock)
{
    auto stream = with_libdeflate(sample_data(50000, 2), 1);
    auto final_block = codec::internal::find_final_block(stream);
    ASSERT_TRUE(final_block.has_value());
    EXPECT_LT(final_block->header_bit, final_block->end_bit);
    EXPECT_GT(final_block->end_bit, (stream.size() - 1) * 8);
    EXPECT_LE(final_block->end_bit, stream.size() * 8);
}

TEST(DeflateBlocks, RefusesCutAndPaddedStreams)
{
    for (int kind = 0; kind < 3; ++kind) {
        auto stream = with_libdeflate(sample_data(3000, kind), 6);
        for (std::size_t length = 0; length < stream.size(); ++length) {
            SCOPED_TRACE(std::to_string(kind) + " cut to " + std::to_string(length));
            EXPECT_FALSE(codec::internal::find_final_block({ stream.data(), length }).has_value());
        }
        auto padded = stream;
        padded.push_back(0);
        EXPECT_FALSE(codec::internal::find_final_block(padded).has_value());
    }
}

TEST(DeflateBlocks, SurvivesArbitraryBytes)
{
    std::mt19937 random(11);
    for (int round = 0; round < 2000; ++round) {
        Bytes junk(random() % 200);
        for (auto& byte : junk)
            byte = std::uint8_t(random());
        auto result = codec::internal::find_final_block(junk);
        if (result) {
            EXPECT_LE(result->end_bit, junk.size() * 8);
        }
    }
}
