/*
 * Checks the codec's conversions to eight-bit RGBA and RGB: every source colour type maps to the
 * target layout, sixteen-bit samples round to the nearest eight-bit value, alpha is dropped rather
 * than blended, and an image already in the target layout comes back with its own sample buffer.
 * Each test builds a one-row image with image_of and compares the converted samples byte for byte.
 */
#include "codec/convert.h"

#include "tests/unit/codec/test_images.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using codec::BitDepth;
using codec::ColorType;

// Builds an image one pixel high and fills it with the given samples. The EXPECT_EQ flags a sample
// list whose length differs from what create allocated for this width, colour type and depth.
static codec::Image image_of(std::uint32_t width, ColorType color_type, BitDepth depth,
                             std::vector<std::uint8_t> const& samples)
{
    auto image = codec::Image::create(width, 1, color_type, depth).value();
    EXPECT_EQ(image.samples().size(), samples.size());
    std::copy(samples.begin(), samples.end(), image.samples().begin());
    return image;
}

TEST(Convert, TurnsEveryColourTypeIntoRgba8)
{
    struct Case {
        char const* name;
        ColorType color_type;
        BitDepth depth;
        std::vector<std::uint8_t> samples;
        std::vector<std::uint8_t> rgba;
    };
    // Gray samples are copied into all three colour channels, and alpha is added as 255 when the
    // source has none. Sixteen-bit samples are big-endian pairs that round to the nearest value.
    // In "rgba 16", 0x1234 (4660·255/65535 ≈ 18.13) gives 0x12, 0x0080 (≈ 0.498) gives 0, 0x0081
    // (≈ 0.502) gives 1, and 0x8000 (≈ 127.50) gives 0x80.
    Case const cases[] = {
        { "gray",
          ColorType::Gray,
          BitDepth::Eight,
          { 7, 200 },
          { 7, 7, 7, 255, 200, 200, 200, 255 } },
        { "gray alpha", ColorType::GrayAlpha, BitDepth::Eight, { 9, 0 }, { 9, 9, 9, 0 } },
        { "rgb", ColorType::Rgb, BitDepth::Eight, { 1, 2, 3 }, { 1, 2, 3, 255 } },
        { "gray 16", ColorType::Gray, BitDepth::Sixteen, { 0xFF, 0xFF }, { 255, 255, 255, 255 } },
        { "rgba 16",
          ColorType::Rgba,
          BitDepth::Sixteen,
          { 0x12, 0x34, 0x00, 0x80, 0x00, 0x81, 0x80, 0x00 },
          { 0x12, 0, 1, 0x80 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // The width comes from the expected output at four bytes per RGBA pixel, so eight expected
        // bytes make a two-pixel image.
        auto rgba = codec::to_rgba8(
            image_of(std::uint32_t(c.rgba.size() / 4), c.color_type, c.depth, c.samples));
        ASSERT_TRUE(rgba.has_value());
        EXPECT_EQ(rgba->color_type(), ColorType::Rgba);
        EXPECT_EQ(rgba->bit_depth(), BitDepth::Eight);
        EXPECT_EQ(test::samples_of(*rgba), c.rgba);
    }
}

TEST(Convert, RoundsSixteenBitSamplesToTheNearestEightBitValue)
{
    std::vector<std::uint8_t> samples;
    // Writes every sixteen-bit value once, high byte first, so one gray row of 65536 pixels covers
    // the whole input range.
    for (unsigned value = 0; value < 65536; ++value) {
        samples.push_back(std::uint8_t(value >> 8));
        samples.push_back(std::uint8_t(value));
    }
    auto rgb = codec::to_rgb8(image_of(65536, ColorType::Gray, BitDepth::Sixteen, samples));
    ASSERT_TRUE(rgb.has_value());
    for (unsigned value = 0; value < 65536; ++value) {
        // The reference is exact rounding of value·255/65535. For example, 129 gives 0.502 and so
        // 1, where taking the high byte would give 0. ASSERT stops at the first mismatch instead
        // of reporting thousands.
        auto expected = std::lround(value * 255.0 / 65535.0);
        ASSERT_EQ(rgb->samples()[value * 3], expected) << value;
    }
}

TEST(Convert, DropsAlphaWithoutBlending)
{
    // Alphas of 0 and 128 would change the colours if they were blended against a background, so
    // unchanged colour bytes show that alpha is simply discarded.
    auto rgb = codec::to_rgb8(
        image_of(2, ColorType::Rgba, BitDepth::Eight, { 10, 20, 30, 0, 40, 50, 60, 128 }));
    ASSERT_TRUE(rgb.has_value());
    EXPECT_EQ(rgb->color_type(), ColorType::Rgb);
    EXPECT_EQ(test::samples_of(*rgb), (std::vector<std::uint8_t> { 10, 20, 30, 40, 50, 60 }));

    // Gray with alpha expands the gray into three channels and discards the alpha, even when it is
    // 0.
    auto from_gray = codec::to_rgb8(image_of(1, ColorType::GrayAlpha, BitDepth::Eight, { 77, 0 }));
    ASSERT_TRUE(from_gray.has_value());
    EXPECT_EQ(test::samples_of(*from_gray), (std::vector<std::uint8_t> { 77, 77, 77 }));
}

TEST(Convert, HandsBackAnImageThatNeedsNoConversion)
{
    auto rgba = image_of(1, ColorType::Rgba, BitDepth::Eight, { 1, 2, 3, 4 });
    // The buffer address is taken before the move. An equal address afterwards shows the same
    // storage was handed back instead of being copied.
    auto const* samples = rgba.samples().data();
    auto same = codec::to_rgba8(std::move(rgba));
    ASSERT_TRUE(same.has_value());
    EXPECT_EQ(same->samples().data(), samples);

    auto rgb = image_of(1, ColorType::Rgb, BitDepth::Eight, { 1, 2, 3 });
    samples = rgb.samples().data();
    auto same_rgb = codec::to_rgb8(std::move(rgb));
    ASSERT_TRUE(same_rgb.has_value());
    EXPECT_EQ(same_rgb->samples().data(), samples);
}
