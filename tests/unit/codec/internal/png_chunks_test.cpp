/*
 * Checks the PNG chunk writers: image data given as several byte segments is split into IDAT
 * chunks of at most a limit each, with the total size worked out before writing, and a single
 * chunk is written with its length, type and CRC.
 */
#include "codec/internal/png_chunks.h"

#include "tests/unit/codec/test_images.h"

#include <gtest/gtest.h>

using Bytes = std::vector<std::uint8_t>;

TEST(PngChunks, SplitsImageDataIntoChunksOfTheLimit)
{
    Bytes a = { 1, 2, 3 }, b = {}, c = { 4, 5, 6, 7, 8, 9, 10 }, d = { 11 };
    std::span<std::uint8_t const> segments[] = { a, b, c, d };
    for (std::size_t limit : { 1, 2, 5, 11, 12, 100 }) {
        SCOPED_TRACE(limit);
        Bytes file(8, 0);
        // The four segments hold eleven bytes in all; the buffer is sized from this figure, and
        // the returned end pointer must land exactly on the last byte.
        auto size = codec::internal::image_data_chunks_size(11, limit);
        file.resize(8 + size);
        auto* end = codec::internal::write_image_data_chunks(segments, limit, file.data() + 8);
        EXPECT_EQ(end, file.data() + file.size());
        auto chunks = test::png_chunks(file);
        // Ceiling division: a limit of 5 gives 3 chunks of 5, 5 and 1 bytes, wherever the segments
        // break, the empty one included.
        EXPECT_EQ(chunks.size(), (11 + limit - 1) / limit);
        Bytes joined;
        for (auto const& chunk : chunks) {
            EXPECT_EQ(chunk.type, "IDAT");
            EXPECT_TRUE(chunk.crc_ok);
            EXPECT_LE(chunk.data.size(), limit);
            joined.insert(joined.end(), chunk.data.begin(), chunk.data.end());
        }
        EXPECT_EQ(joined, (Bytes { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }));
    }
}

TEST(PngChunks, WritesAChunkWithItsCrc)
{
    // An empty chunk takes 12 bytes: a length, a type and a CRC.
    Bytes file(8 + 12, 0);
    codec::internal::write_chunk("IEND", {}, file.data() + 8);
    EXPECT_EQ(Bytes(file.begin() + 8, file.end()),
              (Bytes { 0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82 }));
}
