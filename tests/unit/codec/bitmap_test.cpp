/*
 * Checks codec::bitmap_v5_block, which writes an RGBA image as a 124-byte V5 bitmap header
 * followed by 32-bit BGRA rows stored bottom row first. It also checks codec::bmp_file, which puts
 * a 14-byte file header in front of that same block.
 */
#include "codec/bitmap.h"

#include "tests/unit/codec/test_images.h"

#include <gtest/gtest.h>

using codec::BitDepth;
using codec::ColorType;
using Bytes = std::vector<std::uint8_t>;

static codec::Image rgba_image(std::uint32_t width, std::uint32_t height, Bytes const& samples)
{
    // The image is eight-bit RGBA, so each pixel takes four samples in R, G, B, A order.
    auto image = codec::Image::create(width, height, ColorType::Rgba, BitDepth::Eight).value();
    std::copy(samples.begin(), samples.end(), image.samples().begin());
    return image;
}

TEST(Bitmap, WritesTheV5HeaderAndBottomUpBgraRows)
{
    auto block = codec::bitmap_v5_block(rgba_image(1, 1, { 0x11, 0x22, 0x33, 0x80 }).view());
    ASSERT_TRUE(block.has_value()) << block.error();
    ASSERT_EQ(block->size(), 128u);
    Bytes expected(128, 0);
    auto put = [&](std::size_t offset, Bytes const& bytes) {
        std::copy(bytes.begin(), bytes.end(), expected.begin() + long(offset));
    };
    put(0, { 124, 0, 0, 0 });            // header size
    put(4, { 1, 0, 0, 0 });              // width
    put(8, { 1, 0, 0, 0 });              // height, positive
    put(12, { 1, 0 });                   // planes
    put(14, { 32, 0 });                  // bits per pixel
    put(16, { 3, 0, 0, 0 });             // BI_BITFIELDS
    put(20, { 4, 0, 0, 0 });             // image size
    put(40, { 0, 0, 0xFF, 0 });          // red mask
    put(44, { 0, 0xFF, 0, 0 });          // green mask
    put(48, { 0xFF, 0, 0, 0 });          // blue mask
    put(52, { 0, 0, 0, 0xFF });          // alpha mask
    put(56, { 0x42, 0x47, 0x52, 0x73 }); // LCS_sRGB
    put(108, { 4, 0, 0, 0 });            // LCS_GM_IMAGES
    // The single pixel's R, G, B, A of 0x11, 0x22, 0x33, 0x80 is stored as B, G, R, A, and every
    // other header byte stays zero.
    put(124, { 0x33, 0x22, 0x11, 0x80 });
    EXPECT_EQ(*block, expected);
}

TEST(Bitmap, StoresTheBottomRowFirst)
{
    auto block = codec::bitmap_v5_block(
        rgba_image(2, 2, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 }).view());
    ASSERT_TRUE(block.has_value());
    ASSERT_EQ(block->size(), 124u + 16u);
    // The bottom row (samples 9 to 16) comes first, and in each pixel red and blue are swapped
    // while alpha is kept.
    EXPECT_EQ(Bytes(block->begin() + 124, block->end()),
              (Bytes { 11, 10, 9, 12, 15, 14, 13, 16, 3, 2, 1, 4, 7, 6, 5, 8 }));
    // Byte 8 is the height, and byte 20 is the image size: 2 × 2 × 4 = 16.
    EXPECT_EQ((*block)[8], 2);
    EXPECT_EQ((*block)[20], 16);
}

TEST(Bitmap, PrefixesTheBlockWithAFileHeaderForABmpFile)
{
    auto image = test::make_image(3, 5, ColorType::Rgba, BitDepth::Eight, test::Content::Random);
    auto block = codec::bitmap_v5_block(image.view());
    auto file = codec::bmp_file(image.view());
    ASSERT_TRUE(block.has_value());
    ASSERT_TRUE(file.has_value());
    ASSERT_EQ(file->size(), 14 + block->size());
    // 3 × 5 × 4 = 60 pixel bytes make a 198-byte file, which fits in the first size byte. The
    // pixels start at 138 = 14 + 124.
    Bytes header = { 'B', 'M', std::uint8_t(file->size()), 0, 0, 0, 0, 0, 0, 0, 138, 0, 0, 0 };
    EXPECT_EQ(Bytes(file->begin(), file->begin() + 14), header);
    EXPECT_EQ(Bytes(file->begin() + 14, file->end()), *block);
}
