/*
 * Exercises decode_image, which turns a whole file held in memory into an image. Files made by the
 * PNG, JPEG and BMP encoders must decode to the right size and colour type. Recognised formats
 * that have no decoder, and bytes that match no format, must get fixed error texts. An optional
 * byte budget must refuse a decode that needs more memory.
 */
#include "codec/decode.h"

#include "codec/bitmap.h"
#include "codec/jpeg_encode.h"
#include "codec/png_encode.h"

#include "tests/unit/codec/test_images.h"

#include <gtest/gtest.h>

using codec::BitDepth;
using codec::ColorType;
using namespace std::string_view_literals;

TEST(Decode, DecodesPngJpegAndBmp)
{
    auto rgba = test::make_image(5, 4, ColorType::Rgba, BitDepth::Eight, test::Content::Gradient);
    auto rgb = test::make_image(5, 4, ColorType::Rgb, BitDepth::Eight, test::Content::Flat);
    struct Case {
        char const* name;
        std::vector<std::uint8_t> file;
        ColorType color_type;
    };
    // JPEG is fed an RGB image and is expected back as RGB, while the PNG and BMP cases expect
    // their RGBA input to come back as RGBA.
    Case const cases[] = {
        { "png", codec::encode_png(rgba.view()).value(), ColorType::Rgba },
        { "jpeg", codec::encode_jpeg(rgb.view()).value(), ColorType::Rgb },
        { "bmp", codec::bmp_file(rgba.view()).value(), ColorType::Rgba },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = codec::decode_image(c.file);
        // The error text is streamed into the failure message, so a failed decode shows its
        // reason.
        ASSERT_TRUE(image.has_value()) << image.error();
        EXPECT_EQ(image->width(), 5u);
        EXPECT_EQ(image->height(), 4u);
        EXPECT_EQ(image->color_type(), c.color_type);
    }
}

TEST(Decode, RefusesUnknownAndUnsupportedFormats)
{
    struct Case {
        std::string_view file;
        std::string_view error;
    };
    // Each input is only a signature plus a few bytes, which is enough for detection to name the
    // format. Empty input and text both count as undetermined formats.
    Case const cases[] = {
        { ""sv, "The image format could not be determined" },
        { "hello world"sv, "The image format could not be determined" },
        { "GIF89a\x01\x00\x01\x00"sv, "The image format Gif is not supported" },
        { "RIFF\x24\x00\x00\x00WEBPVP8 "sv, "The image format WebP is not supported" },
        { "II*\x00\x08\x00"sv, "The image format Tiff is not supported" },
        { "qoif\x00\x00"sv, "The image format Qoi is not supported" },
        { "P6\n1 1\n255\n"sv, "The image format Pnm is not supported" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.file);
        auto image = codec::decode_image(test::as_bytes(c.file));
        ASSERT_FALSE(image.has_value());
        EXPECT_EQ(image.error(), c.error);
    }
}

TEST(Decode, AppliesTheBudget)
{
    auto rgba = test::make_image(8, 8, ColorType::Rgba, BitDepth::Eight, test::Content::Flat);
    auto png = codec::encode_png(rgba.view()).value();
    // An 8 by 8 RGBA image at eight bits holds 8·8·4 = 256 bytes of samples. A budget of 256
    // succeeds and 255 fails, which places the limit inclusively at the sample buffer size.
    EXPECT_TRUE(codec::decode_image(png, 256).has_value());
    auto refused = codec::decode_image(png, 255);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "Memory limit exceeded");
}
