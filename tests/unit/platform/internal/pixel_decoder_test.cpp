/*
 * Checks the conversion of X screen pixels into 8-bit R, G, B, A bytes and back. A PixelLayout
 * gives the bits per pixel, the byte order and the three channel masks. A ColourSource says where
 * channel levels come from: straight from the masks, from one colormap indexed by the whole pixel,
 * or from per-channel ramps of MapColour entries. PixelDecoder::accepts is asked first; a decoder
 * built for an accepted layout then rewrites rows in place into four bytes a pixel.
 * bgrx_rows_to_layout packs B, G, R, x rows back into the layout, and fits_in_place tells which
 * row sizes the in-place decoding takes.
 */
#include "platform/internal/pixel_decoder.h"
#include "platform/internal/pixel_packing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using platform::internal::ColourSource;
using platform::internal::MapColour;
using platform::internal::PixelDecoder;
using platform::internal::PixelLayout;
using Bytes = std::vector<std::uint8_t>;

// The layouts that X servers give their screens.
constexpr PixelLayout rgb565 { 16, false, 0xF800, 0x07E0, 0x001F };
// The same channels, with the pixel's bytes in the opposite order.
constexpr PixelLayout rgb565_msb { 16, true, 0xF800, 0x07E0, 0x001F };
constexpr PixelLayout rgb555 { 16, false, 0x7C00, 0x03E0, 0x001F };
// Red in the low three bits, green in the next three and blue in the top two.
constexpr PixelLayout rgb332 { 8, false, 0x07, 0x38, 0xC0 };
constexpr PixelLayout packed_bgr { 24, false, 0xFF0000, 0x00FF00, 0x0000FF };
constexpr PixelLayout packed_rgb_msb { 24, true, 0xFF0000, 0x00FF00, 0x0000FF };
constexpr PixelLayout bgrx { 32, false, 0xFF0000, 0x00FF00, 0x0000FF };
constexpr PixelLayout xrgb_msb { 32, true, 0xFF0000, 0x00FF00, 0x0000FF };
constexpr PixelLayout rgbx { 32, false, 0x0000FF, 0x00FF00, 0xFF0000 };
// Ten bits a channel, with the top two bits unused.
constexpr PixelLayout rgb30 { 32, false, 0x3FF00000, 0x000FFC00, 0x000003FF };
constexpr PixelLayout rgb30_msb { 32, true, 0x3FF00000, 0x000FFC00, 0x000003FF };
// No masks: the whole pixel indexes a colormap.
constexpr PixelLayout indexed8 { 8, false, 0, 0, 0 };

// Decodes rows in a buffer with room for the packed pixels.
Bytes decoded(PixelDecoder const& decoder, Bytes rows, std::size_t width, std::size_t height,
              std::size_t stride)
{
    // The decoder writes four bytes a pixel into the very buffer it reads. So the buffer is grown
    // first, with the new bytes set to 0xEE, and cut to the RGBA bytes afterwards.
    rows.resize(std::max(rows.size(), 4 * width * height), 0xEE);
    decoder.to_rgba(rows.data(), width, height, stride);
    rows.resize(4 * width * height);
    return rows;
}

} // namespace

TEST(PixelDecoder, ScalesEachChannelToEightBitsRoundingAndMakesPixelsOpaque)
{
    // Three 16-bit entries, used both as a colormap and as the per-channel ramps. Entry 1 gives
    // 0xFFFF → 255, 0x8000 → 128 and 0x0080 → 0. A pixel value of 3 is past the three entries and
    // reads as black. For direct colour, each channel's level picks its own component from the
    // ramp with that index.
    std::vector<MapColour> const ramps = { { 0, 0, 0 },
                                           { 0xFFFF, 0x8000, 0x0080 },
                                           { 0x0081, 0x7F7F, 0 } };
    struct Case {
        char const* name;
        PixelLayout layout;
        ColourSource source;
        std::vector<MapColour> colormap;
        Bytes pixel, rgba;
    };
    // Each case decodes one pixel as a 1 by 1 image with a stride equal to its bytes. A mask
    // channel scales as level × 255 / top level, rounded half up. For rgb332, 0x8F has red 7 →
    // 255, green 1 → 36 and blue 2 → 170.
    Case const cases[] = {
        { "16 bits: the top of each channel",
          rgb565,
          ColourSource::Masks,
          {},
          { 0xFF, 0xFF },
          { 255, 255, 255, 255 } },
        { "16 bits: red alone",
          rgb565,
          ColourSource::Masks,
          {},
          { 0x00, 0xF8 },
          { 255, 0, 0, 255 } },
        // 16 × 255 / 31 = 131.6, 32 × 255 / 63 = 129.5, 3 × 255 / 31 = 24.7.
        { "16 bits: levels between",
          rgb565,
          ColourSource::Masks,
          {},
          { 0x03, 0x84 },
          { 132, 130, 25, 255 } },
        { "16 bits, most significant byte first",
          rgb565_msb,
          ColourSource::Masks,
          {},
          { 0x84, 0x03 },
          { 132, 130, 25, 255 } },
        // 1 × 255 / 31 = 8.2, 30 × 255 / 31 = 246.8.
        { "15 bits", rgb555, ColourSource::Masks, {}, { 0x1E, 0x04 }, { 8, 0, 247, 255 } },
        // 7 × 255 / 7, 1 × 255 / 7 = 36.4, 2 × 255 / 3.
        { "8 bits by masks", rgb332, ColourSource::Masks, {}, { 0x8F }, { 255, 36, 170, 255 } },
        { "24 bits packed",
          packed_bgr,
          ColourSource::Masks,
          {},
          { 0x11, 0x22, 0x33 },
          { 0x33, 0x22, 0x11, 255 } },
        { "24 bits packed, most significant byte first",
          packed_rgb_msb,
          ColourSource::Masks,
          {},
          { 0x33, 0x22, 0x11 },
          { 0x33, 0x22, 0x11, 255 } },
        { "32 bits B, G, R, x",
          bgrx,
          ColourSource::Masks,
          {},
          { 0x11, 0x22, 0x33, 0x7F },
          { 0x33, 0x22, 0x11, 255 } },
        { "32 bits x, R, G, B",
          xrgb_msb,
          ColourSource::Masks,
          {},
          { 0x7F, 0x33, 0x22, 0x11 },
          { 0x33, 0x22, 0x11, 255 } },
        { "32 bits R, G, B, x",
          rgbx,
          ColourSource::Masks,
          {},
          { 0x33, 0x22, 0x11, 0x00 },
          { 0x33, 0x22, 0x11, 255 } },
        // Red 1023, green 512 (127.6), blue 3 (0.75).
        { "30 bits",
          rgb30,
          ColourSource::Masks,
          {},
          { 0x03, 0x00, 0xF8, 0x3F },
          { 255, 128, 1, 255 } },
        // Red 2 (0.499), green 1, blue 1020 (254.25).
        { "30 bits, most significant byte first",
          rgb30_msb,
          ColourSource::Masks,
          {},
          { 0x00, 0x20, 0x07, 0xFC },
          { 0, 0, 254, 255 } },
        { "a colormap entry",
          indexed8,
          ColourSource::Colormap,
          ramps,
          { 0x01 },
          { 255, 128, 0, 255 } },
        // 0x81 of 0xFFFF is 0.502 of 255, 0x7F7F is 127.
        { "a colormap entry rounded",
          indexed8,
          ColourSource::Colormap,
          ramps,
          { 0x02 },
          { 1, 127, 0, 255 } },
        { "a value beyond the colormap",
          indexed8,
          ColourSource::Colormap,
          ramps,
          { 0x03 },
          { 0, 0, 0, 255 } },
        // Red level 1, green level 2, blue level 0 of the channels' ramps.
        { "direct colour",
          rgb565,
          ColourSource::ChannelMaps,
          ramps,
          { 0x40, 0x08 },
          { 255, 127, 0, 255 } },
        { "direct colour beyond the ramps",
          rgb565,
          ColourSource::ChannelMaps,
          ramps,
          { 0x1F, 0x18 },
          { 0, 0, 0, 255 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(PixelDecoder::accepts(c.layout, c.source));
        PixelDecoder decoder(c.layout, c.source, c.colormap);
        // The pixel is a single row; the output must be exactly its four RGBA bytes with alpha
        // 255.
        EXPECT_EQ(decoded(decoder, c.pixel, 1, 1, c.pixel.size()), c.rgba);
    }
}

TEST(PixelDecoder, ItsVectorScaleIsTheRoundedScaleForEveryLevelOfEveryWidth)
{
    for (int bits = 1; bits <= 16; ++bits) {
        SCOPED_TRACE(std::to_string(bits) + " bits");
        // The mask holds the low bits bits, so its top level is 2^bits − 1.
        auto place = platform::internal::channel_place((1u << bits) - 1);
        auto scale = PixelDecoder::exact_scale(place);
        for (std::uint64_t level = 0; level <= place.top; ++level) {
            // want is level × 255 / top rounded half up, done in integers. For top 31 and level
            // 16: (8160 + 31) / 62 = 132.
            auto want = (510 * level + place.top) / (2 * place.top);
            auto sum = level * scale.factor + scale.offset;
            // The multiply-add must fit in 32 bits for every level, and shifting it right by
            // scale.shift must give want exactly.
            ASSERT_LE(sum, 0xFFFFFFFFu) << "level " << level;
            ASSERT_EQ(sum >> scale.shift, want) << "level " << level;
        }
    }
}

TEST(PixelDecoder, AcceptsOnlyLayoutsItCanDecode)
{
    struct Case {
        char const* name;
        PixelLayout layout;
        ColourSource source;
        bool accepted;
    };
    // Colormaps take only 8- or 16-bit pixels. Masks must be present, disjoint, without gaps,
    // inside the pixel's bits and at most 16 bits wide; 0xFFFF8000 holds 17.
    Case const cases[] = {
        { "16 bits by masks", rgb565, ColourSource::Masks, true },
        { "30 bits by ramps", rgb30, ColourSource::ChannelMaps, true },
        { "8 bits through a colormap", indexed8, ColourSource::Colormap, true },
        { "16 bits through a colormap", { 16, false, 0, 0, 0 }, ColourSource::Colormap, true },
        { "4 bits a pixel", { 4, false, 0, 0, 0 }, ColourSource::Colormap, false },
        { "1 bit a pixel", { 1, false, 0, 0, 0 }, ColourSource::Colormap, false },
        { "a colormap of 24-bit values", { 24, false, 0, 0, 0 }, ColourSource::Colormap, false },
        { "no masks", indexed8, ColourSource::Masks, false },
        { "masks that overlap", { 16, false, 0xF800, 0x0FE0, 0x001F }, ColourSource::Masks, false },
        { "a mask with a gap", { 16, false, 0xF800, 0x07E0, 0x0015 }, ColourSource::Masks, false },
        { "a mask beyond the pixel",
          { 16, false, 0x1F800, 0x07E0, 0x001F },
          ColourSource::Masks,
          false },
        { "a channel of 17 bits",
          { 32, false, 0xFFFF8000, 0x7C00, 0x03FF },
          ColourSource::Masks,
          false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PixelDecoder::accepts(c.layout, c.source), c.accepted);
    }
}

namespace {

// Rows of the pixel values value(0), value(1) ... with filler bytes in each row's gap.
template <typename Value>
Bytes rows_of(PixelLayout const& layout, std::size_t width, std::size_t height, std::size_t stride,
              Value const& value)
{
    // Only whole-byte pixels are built, so bits_per_pixel / 8 is the byte count.
    auto bytes = std::size_t(layout.bits_per_pixel) / 8;
    // Every byte not written below, the gap at each row's end, stays 0xEE.
    Bytes rows(stride * height, 0xEE);
    for (std::size_t i = 0; i < width * height; ++i)
        for (std::size_t b = 0; b < bytes; ++b) {
            // Byte b of the pixel takes the value's bits from the top down when the most
            // significant byte is first, and from the bottom up otherwise.
            auto shift = layout.most_significant_first ? 8 * (bytes - 1 - b) : 8 * b;
            // Pixel i lands in row i / width at column i % width. For width 7, stride 15 and 2
            // bytes, pixel 9 starts at byte 15 + 4 = 19.
            rows[(i / width) * stride + (i % width) * bytes + b] = std::uint8_t(value(i) >> shift);
        }
    return rows;
}

} // namespace

TEST(PixelDecoder, KeepsEveryPixelInItsPlaceWhetherRowsWidenOrMoveUp)
{
    // Entry i runs red up and green down in steps of 257, so their 8-bit results are i and 255 −
    // i.
    std::vector<MapColour> entries(256);
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i] = { std::uint16_t(i * 257), std::uint16_t((255 - i) * 257), 0x8080 };
    struct Case {
        char const* name;
        PixelLayout layout;
        ColourSource source;
        std::uint32_t step;
    };
    // Each pixel's value differs from its neighbours' in every channel.
    Case const cases[] = {
        { "8 bits", indexed8, ColourSource::Colormap, 7 },
        { "16 bits", rgb565, ColourSource::Masks, 0x0843 },
        { "16 bits, most significant byte first", rgb565_msb, ColourSource::Masks, 0x0843 },
        { "24 bits", packed_bgr, ColourSource::Masks, 0x010305 },
        { "24 bits, most significant byte first", packed_rgb_msb, ColourSource::Masks, 0x010305 },
        { "30 bits", rgb30, ColourSource::Masks, 0x01403007 },
        { "32 bits B, G, R, x", bgrx, ColourSource::Masks, 0x010305 },
    };
    struct Size {
        std::size_t width, height, gap;
    };
    // Rows without a gap and with one (X pads rows to 4 bytes); a single column; a single row.
    constexpr Size sizes[] = { { 8, 5, 0 }, { 7, 6, 1 }, { 5, 3, 2 }, { 1, 9, 3 }, { 33, 1, 3 } };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        PixelDecoder decoder(c.layout, c.source, entries);
        auto bytes = std::size_t(c.layout.bits_per_pixel) / 8;
        auto value = [&](std::size_t i) { return std::uint32_t(i * c.step); };
        for (auto size : sizes) {
            // The gap counts in bytes, but in 4-byte units for 32-bit pixels, so their strides
            // stay multiples of 4.
            auto stride = size.width * bytes + (bytes == 4 ? 4 * size.gap : size.gap);
            // Sizes that fits_in_place turns down are skipped rather than decoded.
            if (!platform::internal::fits_in_place(c.layout, size.width, stride))
                continue;
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) +
                         " stride " + std::to_string(stride));
            // All rows are decoded together, in place.
            auto all = decoded(decoder, rows_of(c.layout, size.width, size.height, stride, value),
                               size.width, size.height, stride);
            for (std::size_t i = 0; i < size.width * size.height; ++i) {
                // Each pixel decoded alone must match its place in the whole. So no pixel may be
                // overwritten before it is read, and none may land at another offset.
                auto alone = decoded(
                    decoder, rows_of(c.layout, 1, 1, bytes, [&](std::size_t) { return value(i); }),
                    1, 1, bytes);
                ASSERT_TRUE(std::equal(alone.begin(), alone.end(), all.begin() + 4 * i))
                    << "pixel " << i % size.width << "," << i / size.width;
            }
        }
    }
}

TEST(PixelDecoder, RowsOfSmallPixelsMayNotOutgrowTheirPackedRows)
{
    using platform::internal::fits_in_place;
    // For 16-bit pixels under an 8-byte stride, three and two pixels (12 and 8 RGBA bytes) are
    // taken, but one pixel (4 bytes) is not. A stride of 6 falls short of four pixels' 8 bytes and
    // is not taken either.
    EXPECT_TRUE(fits_in_place(rgb565, 3, 8));
    EXPECT_TRUE(fits_in_place(rgb565, 2, 8));
    EXPECT_FALSE(fits_in_place(rgb565, 1, 8));
    EXPECT_FALSE(fits_in_place(rgb565, 4, 6));
    // 32-bit pixels take a stride far past the row, but not a stride of 7 under two pixels' 8
    // bytes.
    EXPECT_TRUE(fits_in_place(bgrx, 2, 64));
    EXPECT_FALSE(fits_in_place(bgrx, 2, 7));
}

TEST(PixelPacking, PutsEachChannelsTopBitsUnderItsMask)
{
    struct Case {
        char const* name;
        PixelLayout layout;
        Bytes bgrx, pixel;
    };
    // Packing keeps the top bits of each 8-bit channel. 10-bit channels instead repeat the 8 bits
    // into 10: 0x80 gives 0x8080 >> 6 = 514.
    Case const cases[] = {
        // Red 0xFF is 31, green 0x80 is 32, blue 0x08 is 1: 0xFC01.
        { "16 bits", rgb565, { 0x08, 0x80, 0xFF, 0 }, { 0x01, 0xFC } },
        { "16 bits, most significant byte first",
          rgb565_msb,
          { 0x08, 0x80, 0xFF, 0 },
          { 0xFC, 0x01 } },
        { "15 bits", rgb555, { 0xFF, 0x08, 0x07, 0 }, { 0x3F, 0x00 } },
        { "8 bits", rgb332, { 0xC0, 0x20, 0xE0, 0 }, { 0xCF } },
        { "24 bits", packed_bgr, { 0x11, 0x22, 0x33, 0 }, { 0x11, 0x22, 0x33 } },
        { "24 bits, most significant byte first",
          packed_rgb_msb,
          { 0x11, 0x22, 0x33, 0 },
          { 0x33, 0x22, 0x11 } },
        // Red 0xFF is 1023, green 0x80 is 514, blue 0x01 is 4: 0x3FF80804.
        { "30 bits", rgb30, { 0x01, 0x80, 0xFF, 0 }, { 0x04, 0x08, 0xF8, 0x3F } },
        { "30 bits, most significant byte first",
          rgb30_msb,
          { 0x01, 0x80, 0xFF, 0 },
          { 0x3F, 0xF8, 0x08, 0x04 } },
        { "32 bits R, G, B, x", rgbx, { 0x11, 0x22, 0x33, 0 }, { 0x33, 0x22, 0x11, 0 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes pixels = c.bgrx;
        // The B, G, R, x bytes are rewritten in place into the layout's pixel, and only the
        // pixel's bytes are compared.
        platform::internal::bgrx_rows_to_layout(c.layout, pixels.data(), 1, 1, c.pixel.size());
        pixels.resize(c.pixel.size());
        EXPECT_EQ(pixels, c.pixel);
    }
}

TEST(PixelPacking, GivesBackThePixelsThatTheDecoderRead)
{
    // Every value of the smaller pixels; for 30 bits each 8-bit value repeated into 10 bits, as
    // the packing writes it (the levels between have no 8-bit value of their own).
    auto every = [](std::size_t i) { return std::uint32_t(i); };
    // Builds three 10-bit levels, each an 8-bit value repeated as the packing makes it, placed
    // under the rgb30 masks: red from i, green from 255 − i and blue from i × 37.
    auto repeated = [](std::size_t i) {
        auto level = [](std::uint32_t value) { return ((value & 0xFF) * 0x0101) >> 6; };
        return level(std::uint32_t(i)) << 20 | level(std::uint32_t(255 - i)) << 10 |
               level(std::uint32_t(i * 37));
    };
    struct Case {
        char const* name;
        PixelLayout layout;
        std::size_t values;
        std::function<std::uint32_t(std::size_t)> value;
    };
    // Every pixel value of the 8-, 15- and 16-bit layouts must survive decoding and then packing.
    // The 30-bit layouts take 256 values of repeated levels.
    Case const cases[] = {
        { "16 bits", rgb565, 1 << 16, every },
        { "16 bits, most significant byte first", rgb565_msb, 1 << 16, every },
        { "15 bits", rgb555, 1 << 15, every },
        { "8 bits", rgb332, 1 << 8, every },
        { "30 bits", rgb30, 256, repeated },
        { "30 bits, most significant byte first", rgb30_msb, 256, repeated },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        PixelDecoder decoder(c.layout, ColourSource::Masks);
        auto bytes = std::size_t(c.layout.bits_per_pixel) / 8;
        // Rows with a gap where the pixels are smaller than packed ones.
        std::size_t const width = 61, stride = width * bytes + (bytes == 4 ? 0 : 2);
        // Enough rows of 61 pixels to hold every value once; 65536 values need 1075 rows.
        std::size_t const height = (c.values + width - 1) / width;
        // Pixels past the last value wrap back to the first values through i % values.
        auto original = rows_of(c.layout, width, height, stride,
                                [&](std::size_t i) { return c.value(i % c.values); });
        auto rows = decoded(decoder, original, width, height, stride);
        // R, G, B, A becomes B, G, R, x, as the caller turns it.
        for (std::size_t i = 0; i < width * height; ++i)
            std::swap(rows[4 * i], rows[4 * i + 2]);
        // Makes room for the packed rows, stride × height bytes, before packing in place.
        rows.resize(std::max(rows.size(), original.size()));
        platform::internal::bgrx_rows_to_layout(c.layout, rows.data(), width, height, stride);
        // Only each row's pixel bytes are compared; the gaps are not.
        for (std::size_t row = 0; row < height; ++row)
            ASSERT_TRUE(std::equal(&rows[row * stride], &rows[row * stride] + width * bytes,
                                   &original[row * stride]))
                << "row " << row;
    }
}
