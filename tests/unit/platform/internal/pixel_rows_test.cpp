/*
 * Tests bgrx_rows_to_rgba, which rewrites a buffer of rows of four-byte pixels in place, turning
 * blue-green-red-pad pixels into red-green-blue-alpha. The first test checks single pixels: red
 * and blue swap, green stays, and the fourth byte becomes 0xFF whatever it held. The second fills
 * rows with numbered pixels and gaps between rows, then checks that the first width*height*4 bytes
 * hold every row in order with no gap left.
 */
#include "platform/internal/pixel_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

TEST(PixelRows, SwapsRedAndBlueAndMakesEveryPixelOpaque)
{
    struct Case {
        char const* name;
        Bytes bgrx, rgba;
    };
    Case const cases[] = {
        { "pure red", { 0x00, 0x00, 0xFF, 0x00 }, { 0xFF, 0x00, 0x00, 0xFF } },
        { "pure blue", { 0xFF, 0x00, 0x00, 0x00 }, { 0x00, 0x00, 0xFF, 0xFF } },
        { "grey with a set fourth byte", { 0x80, 0x80, 0x80, 0x7F }, { 0x80, 0x80, 0x80, 0xFF } },
        { "three channels", { 0x33, 0x22, 0x11, 0xAB }, { 0x11, 0x22, 0x33, 0xFF } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes pixels = c.bgrx;
        // Width 1, height 1 and stride 4 make the buffer exactly one pixel, so only the byte order
        // is under test.
        platform::internal::bgrx_rows_to_rgba(pixels.data(), 1, 1, 4);
        EXPECT_EQ(pixels, c.rgba);
    }
}

// Each pixel's bytes name its row and column, so that a misplaced pixel shows.
static Bytes numbered_rows(std::size_t width, std::size_t height, std::size_t stride)
{
    // The 0xEE filler stays in the gap past each row, and no pixel byte in these cases takes that
    // value, so gap bytes copied into the packed output would fail the assertions.
    Bytes pixels(stride * height, 0xEE);
    for (std::size_t row = 0; row < height; ++row)
        for (std::size_t column = 0; column < width; ++column) {
            auto* pixel = &pixels[row * stride + 4 * column];
            // Blue holds the column and red holds the row, so after the swap pixel[0] must equal
            // the row and pixel[2] the column.
            pixel[0] = std::uint8_t(column); // blue
            pixel[1] = 0x55;                 // green
            pixel[2] = std::uint8_t(row);    // red
            pixel[3] = 0;
        }
    return pixels;
}

TEST(PixelRows, KeepsRowOrderAndClosesGapsBetweenRows)
{
    struct Case {
        std::size_t width, height, stride;
    };
    // The first case has no gap (3 pixels * 4 = 12), and the others leave one, for example 44
    // spare bytes per row for width 5 and stride 64.
    constexpr Case cases[] = {
        { 3, 4, 12 }, { 3, 4, 16 }, { 5, 7, 64 }, { 1, 3, 8 }, { 64, 2, 256 }
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " stride " +
                     std::to_string(c.stride));
        Bytes pixels = numbered_rows(c.width, c.height, c.stride);
        platform::internal::bgrx_rows_to_rgba(pixels.data(), c.width, c.height, c.stride);
        for (std::size_t row = 0; row < c.height; ++row)
            for (std::size_t column = 0; column < c.width; ++column) {
                // The output is read as packed: with stride 16, row 1 column 2 of a 3x4 image was
                // read from byte 24 and must now sit at (1*3+2)*4 = 20.
                auto const* pixel = &pixels[(row * c.width + column) * 4];
                ASSERT_EQ(pixel[0], row) << "row " << row << " column " << column;
                ASSERT_EQ(pixel[1], 0x55);
                ASSERT_EQ(pixel[2], column);
                ASSERT_EQ(pixel[3], 0xFF);
            }
    }
}
