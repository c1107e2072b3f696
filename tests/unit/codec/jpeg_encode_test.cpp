/*
 * Inspects the marker segments that encode_jpeg writes and round-trips them through decode_jpeg.
 * segments_of parses the headers up to the first scan. The quantization tables are compared with
 * the standard ones scaled for quality 75, and the frame header, the JFIF header, the decoded
 * quality and libjpeg's size refusal are each checked.
 */
#include "codec/jpeg_encode.h"

#include "codec/jpeg_decode.h"

#include "tests/unit/codec/test_images.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using codec::BitDepth;
using codec::ColorType;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The marker segments of a JPEG file up to its first scan, by marker code.
std::multimap<int, Bytes> segments_of(Bytes const& jpeg)
{
    std::multimap<int, Bytes> segments;
    // Parsing starts past the 2-byte SOI marker. Each segment is 0xFF, a marker code and a
    // big-endian length that counts its own two bytes, so its data runs from offset + 4 to offset
    // + 2 + length. The loop ends at a byte that is not 0xFF, or when fewer than four bytes
    // remain.
    for (std::size_t offset = 2; offset + 4 <= jpeg.size() && jpeg[offset] == 0xFF;) {
        int marker = jpeg[offset + 1];
        std::size_t length = (jpeg[offset + 2] << 8) | jpeg[offset + 3];
        segments.emplace(marker,
                         Bytes(jpeg.begin() + offset + 4, jpeg.begin() + offset + 2 + length));
        // The SOS header is kept, but entropy-coded data follows it with no length, so parsing
        // stops there.
        if (marker == 0xDA)
            break;
        offset += 2 + length;
    }
    return segments;
}

// Table K.1 and K.2 of the JPEG standard, in natural (row by row) order.
constexpr int luminance_table[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
};
constexpr int chrominance_table[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
};
// The zigzag order in which a DQT segment lists the entries.
constexpr int zigzag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// Builds the expected DQT entries: entry k is natural position zigzag[k] of the table, halved,
// rounded with halves going up, and held at 1 or more; for example 11 becomes 6, 16 becomes 8 and
// 99 becomes 50.
Bytes scaled_to_half(int const (&table)[64])
{
    Bytes entries;
    for (int position : zigzag)
        entries.push_back(std::uint8_t(std::max(1L, std::lround(table[position] * 0.5 + 1e-9))));
    return entries;
}

Bytes jpeg_of(codec::Image const& image)
{
    auto jpeg = codec::encode_jpeg(image.view());
    // EXPECT rather than ASSERT lets the helper return a value; on failure it returns no bytes,
    // and segments_of then finds no segments.
    EXPECT_TRUE(jpeg.has_value()) << jpeg.error();
    return jpeg.value_or(Bytes {});
}

} // namespace

TEST(JpegEncode, UsesTheStandardTablesAtQuality75)
{
    auto segments = segments_of(jpeg_of(
        test::make_image(16, 16, ColorType::Rgb, BitDepth::Eight, test::Content::Gradient)));
    std::map<int, Bytes> tables;
    // Tables may share one DQT segment or come in several, so every DQT segment is scanned in
    // steps of 65 bytes.
    for (auto [it, end] = segments.equal_range(0xDB); it != end; ++it) {
        auto const& data = it->second;
        // Each table: precision and index in one byte, then 64 one-byte entries.
        for (std::size_t offset = 0; offset + 65 <= data.size(); offset += 65) {
            // The high nibble is the precision, 0 for 8-bit entries; the low nibble is the table
            // index that keys the map.
            ASSERT_EQ(data[offset] >> 4, 0) << "8-bit entries";
            tables[data[offset] & 15] =
                Bytes(data.begin() + offset + 1, data.begin() + offset + 65);
        }
    }
    // Exactly two tables are expected: index 0 for luminance and index 1 for chrominance.
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0], scaled_to_half(luminance_table));
    EXPECT_EQ(tables[1], scaled_to_half(chrominance_table));
}

TEST(JpegEncode, SamplesEveryComponentFully)
{
    auto segments = segments_of(
        jpeg_of(test::make_image(33, 17, ColorType::Rgb, BitDepth::Eight, test::Content::Random)));
    ASSERT_EQ(segments.count(0xC0), 1u) << "baseline frame";
    auto const& frame = segments.find(0xC0)->second;
    // Precision, height, width, component count, then id, sampling, table per component.
    Bytes expected = { 8, 0, 17, 0, 33, 3, 1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1 };
    EXPECT_EQ(frame, expected);
}

TEST(JpegEncode, WritesAJfif102HeaderWithoutPhysicalResolution)
{
    auto segments = segments_of(
        jpeg_of(test::make_image(8, 8, ColorType::Rgb, BitDepth::Eight, test::Content::Flat)));
    ASSERT_EQ(segments.count(0xE0), 1u);
    // The JFIF identifier with its terminating zero, version 1.02, units 0 with a 1 by 1 density
    // so that only the aspect ratio is stated, and no thumbnail.
    Bytes expected = { 'J', 'F', 'I', 'F', 0, 1, 2, 0, 0, 1, 0, 1, 0, 0 };
    EXPECT_EQ(segments.find(0xE0)->second, expected);
}

TEST(JpegEncode, DecodesCloseToTheOriginal)
{
    auto image = test::make_image(64, 48, ColorType::Rgb, BitDepth::Eight, test::Content::Gradient);
    auto decoded = codec::decode_jpeg(jpeg_of(image), UINT64_MAX);
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    ASSERT_EQ(decoded->color_type(), ColorType::Rgb);
    ASSERT_EQ(decoded->samples().size(), image.samples().size());
    double squared = 0;
    for (std::size_t i = 0; i < image.samples().size(); ++i) {
        double difference = double(image.samples()[i]) - decoded->samples()[i];
        squared += difference * difference;
    }
    // PSNR in decibels from the mean squared error; above 30 dB means the mean squared error is
    // below 255² / 1000, about 65.0.
    auto psnr = 10 * std::log10(255.0 * 255.0 / (squared / double(image.samples().size())));
    EXPECT_GT(psnr, 30.0);
}

TEST(JpegEncode, ReportsLibjpegsRefusal)
{
    // The width is one past the 65500 that libjpeg accepts, so the refusal comes from libjpeg, and
    // its message is passed on after the codec's prefix.
    auto image = test::make_image(65501, 1, ColorType::Rgb, BitDepth::Eight, test::Content::Flat);
    auto jpeg = codec::encode_jpeg(image.view());
    ASSERT_FALSE(jpeg.has_value());
    EXPECT_EQ(jpeg.error(),
              "Format error encoding Jpeg: Maximum supported image dimension is 65500 pixels");
}
