/*
 * Tests the helpers that join raw deflate streams. find_final_block parses a stream to find the
 * bit positions where its final block starts and ends. continue_deflate_stream uses up to
 * continuation_bytes of spare room to return a new stream length after which more deflate data can
 * follow. Streams come from libdeflate and zlib at many levels and strategies, plus a hand-written
 * stream that places a dynamic header at every bit alignment. Joins are checked by inflating in
 * raw mode, and cut, padded and random inputs are checked too.
 */
#include "codec/internal/deflate_blocks.h"

#include "tests/unit/codec/test_images.h"

#include <gtest/gtest.h>

#include <libdeflate.h>
#include <zlib.h>

#include <functional>
#include <random>

using Bytes = std::vector<std::uint8_t>;

namespace {

// Kind 0 gives random bytes, kind 1 gives all zeros, and any other kind gives text from the
// 44-character phrase, with the modulo keeping the index in range. The seed depends on size and
// kind, so each buffer can be reproduced.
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
    // Window bits of -15 make zlib write a raw deflate stream with no zlib header or checksum.
    // This is the form the block helpers and inflate_zlib(..., -15) work with.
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
    // Level 0 makes libdeflate write stored blocks and 12 is its strongest setting. The zlib
    // entries add fixed-code, Huffman-only and run-length output, so several kinds of block reach
    // the parser.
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
        // The sizes include empty input and sizes above 65535, which force stored output to span
        // several blocks.
        for (std::size_t size : { 0, 1, 100, 70000, 300000 }) {
            for (int kind = 0; kind < 3; ++kind) {
                SCOPED_TRACE(std::string(compressor.name) + " size " + std::to_string(size) +
                             " kind " + std::to_string(kind));
                auto first = sample_data(size, kind);
                // The second part differs in size and kind, so a join that lost, repeated or
                // reordered data would show.
                auto second = sample_data(size / 2 + 3, kind + 1);
                auto stream = compressor.compress(first);
                ASSERT_TRUE(codec::internal::find_final_block(stream).has_value());
                // The stream first gets continuation_bytes of spare room. continue_deflate_stream
                // receives the original length and returns the new one, and the resize drops any
                // unused room before the second stream is appended.
                stream.resize(stream.size() + codec::internal::continuation_bytes);
                stream.resize(codec::internal::continue_deflate_stream(
                    stream.data(), stream.size() - codec::internal::continuation_bytes));
                auto tail = compressor.compress(second);
                stream.insert(stream.end(), tail.begin(), tail.end());

                // Raw inflation must run through both parts as one stream and yield both inputs in
                // order.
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
    // end_bit must fall within the last byte, where any later bits are padding. A whole extra byte
    // is refused, as the padded case below checks.
    EXPECT_GT(final_block->end_bit, (stream.size() - 1) * 8);
    EXPECT_LE(final_block->end_bit, stream.size() * 8);
}

TEST(DeflateBlocks, RefusesCutAndPaddedStreams)
{
    for (int kind = 0; kind < 3; ++kind) {
        auto stream = with_libdeflate(sample_data(3000, kind), 6);
        // Every proper prefix, including the empty one, must be refused, and so must the full
        // stream followed by one zero byte.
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
        // Up to 199 random bytes per round. No result is required, but any final block that is
        // reported must end within the input.
        Bytes junk(random() % 200);
        for (auto& byte : junk)
            byte = std::uint8_t(random());
        auto result = codec::internal::find_final_block(junk);
        if (result) {
            EXPECT_LE(result->end_bit, junk.size() * 8);
        }
    }
}

namespace {

// Writes a raw deflate stream bit by bit: header fields least significant bit first, Huffman
// codes most significant bit first.
class BitWriter {
  public:
    void field(unsigned value, unsigned bits)
    {
        for (unsigned i = 0; i < bits; ++i)
            bit((value >> i) & 1);
    }
    void code(unsigned value, unsigned bits)
    {
        for (unsigned i = bits; i-- > 0;)
            bit((value >> i) & 1);
    }
    std::uint64_t position() const { return m_position; }
    Bytes const& bytes() const { return m_bytes; }

  private:
    void bit(unsigned value)
    {
        // A zero byte is appended each time the position reaches a byte boundary, so bits set with
        // OR land in fresh bytes, and the last byte is padded with zeros.
        if (m_position % 8 == 0)
            m_bytes.push_back(0);
        m_bytes.back() |= std::uint8_t(value << (m_position % 8));
        ++m_position;
    }
    Bytes m_bytes;
    std::uint64_t m_position = 0;
};

// A fixed-code block of literals 144 and up, nine bits each.
void write_fixed_block(BitWriter& out, unsigned literals, bool is_final)
{
    // The final-block flag is followed by block type 1, which selects the fixed Huffman codes.
    out.field(is_final ? 1 : 0, 1);
    out.field(1, 2);
    for (unsigned i = 0; i < literals; ++i)
        out.code(0x190, 9); // literal 144
    out.code(0, 7);         // end of block
}

// A dynamic block that names all 19 code-length codes and holds only its end-of-block code:
// literals 0 to 255 of nine bits, end of block of one bit, one distance code of one bit.
void write_dynamic_block_with_all_length_codes(BitWriter& out)
{
    out.field(0, 1);
    // Block type 2 is dynamic. The three counts are stored as 257, 1 and 4 less than their values,
    // so 0, 0 and 15 give the counts noted.
    out.field(2, 2);
    out.field(0, 5);  // 257 literal and length codes
    out.field(0, 5);  // 1 distance code
    out.field(15, 4); // 19 code-length codes
    // Code-length code lengths in their stream order 16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4,
    // 12, 3, 13, 2, 14, 1, 15: length 9 gets a 1-bit code (0), length 1 and 15 get 2-bit codes
    // (10 and 11).
    constexpr unsigned lengths[19] = { 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2 };
    // One code of length 1 and two of length 2 fill the code space exactly (1/2 + 1/4 + 1/4), so
    // the code-length code is complete.
    for (auto length : lengths)
        out.field(length, 3);
    for (int i = 0; i < 256; ++i)
        out.code(0, 1); // nine bits
    // code(2, 2) writes bit 1 then bit 0, which is the code for length 1. The same code is used
    // again for the single distance code.
    out.code(2, 2);     // end of block: one bit
    out.code(2, 2);     // the distance code: one bit
    // With 256 codes of nine bits and one of one bit, the literal code is complete (256/512 +
    // 1/2), and canonical ordering gives the one-bit end-of-block code the value 0.
    out.code(0, 1);     // end of block
}

} // namespace

TEST(DeflateBlocks, ReadsAllCodeLengthCodesAtEveryBitPosition)
{
    // Each leading literal is nine bits, so the dynamic header starts at bit 10 + 9·shift. Since
    // 9·shift ≡ shift (mod 8), shifts 0 to 15 cover every byte alignment twice.
    for (unsigned shift = 0; shift < 16; ++shift) {
        SCOPED_TRACE(shift);
        BitWriter out;
        write_fixed_block(out, shift, false);
        write_dynamic_block_with_all_length_codes(out);
        // The position just before the final block is where header_bit must point. After the final
        // block, out.position() is the exact end bit, not rounded up to a whole byte.
        auto final_header = out.position();
        write_fixed_block(out, 40, true);
        auto const& stream = out.bytes();
        auto inflated = test::inflate_zlib(stream, -15);
        ASSERT_TRUE(inflated.has_value());
        // Only the fixed blocks produce output, so the total is shift literals plus 40. The
        // dynamic block holds nothing but its end code.
        EXPECT_EQ(inflated->size(), shift + 40);
        auto final_block = codec::internal::find_final_block(stream);
        ASSERT_TRUE(final_block.has_value());
        EXPECT_EQ(final_block->header_bit, final_header);
        EXPECT_EQ(final_block->end_bit, out.position());
    }
}
