/*
 * Tests decode_jpeg against files written by libjpeg. flat_jpeg encodes one colour over a whole
 * image in a chosen colour space and mode, and expect_flat compares every decoded sample with that
 * colour within a tolerance. The cases cover output colour types, CMYK conversion, progressive
 * scans, the memory budget passed as the second argument, and libjpeg's own error messages.
 */
#include "codec/jpeg_decode.h"

#include "codec/jpeg_encode.h"

#include "tests/unit/codec/test_images.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

using codec::BitDepth;
using codec::ColorType;
using Bytes = std::vector<std::uint8_t>;

namespace {

enum class Progression { Baseline, Progressive };

// A JPEG of a flat colour written by libjpeg itself, in the given colour space.
Bytes flat_jpeg(std::uint32_t width, std::uint32_t height, J_COLOR_SPACE space, int components,
                Bytes const& pixel, Progression progression = Progression::Baseline)
{
    jpeg_compress_struct cinfo {};
    jpeg_error_mgr error {};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    // jpeg_mem_dest fills buffer and size as compression runs, and the caller frees the buffer
    // afterwards, so the bytes are copied out before std::free.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    jpeg_set_defaults(&cinfo);
    // Quality 100 keeps the decoded colour close to the input; TRUE forces baseline-compatible
    // quantization values.
    jpeg_set_quality(&cinfo, 100, TRUE);
    if (progression == Progression::Progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    Bytes row;
    // One row of width copies of the pixel is fed again for every scanline; next_scanline advances
    // once per written row.
    for (std::uint32_t x = 0; x < width; ++x)
        row.insert(row.end(), pixel.begin(), pixel.end());
    while (cinfo.next_scanline < height) {
        JSAMPROW rows[] = { row.data() };
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes jpeg(buffer, buffer + size);
    std::free(buffer);
    return jpeg;
}

void expect_flat(codec::Image const& image, Bytes const& pixel, int tolerance)
{
    // Samples are interleaved, so sample i belongs to channel i % channels; ASSERT stops at the
    // first sample out of range and reports its index.
    auto channels = pixel.size();
    for (std::size_t i = 0; i < image.samples().size(); ++i)
        ASSERT_NEAR(image.samples()[i], pixel[i % channels], tolerance) << i;
}

} // namespace

TEST(JpegDecode, DecodesGrayToGrayAndColourToRgb)
{
    // UINT64_MAX as the budget keeps memory refusals out of the tests that are not about them.
    auto gray = codec::decode_jpeg(flat_jpeg(9, 7, JCS_GRAYSCALE, 1, { 77 }), UINT64_MAX);
    ASSERT_TRUE(gray.has_value()) << gray.error();
    EXPECT_EQ(gray->color_type(), ColorType::Gray);
    EXPECT_EQ(gray->bit_depth(), BitDepth::Eight);
    EXPECT_EQ(gray->width(), 9u);
    EXPECT_EQ(gray->height(), 7u);
    expect_flat(*gray, { 77 }, 1);

    auto rgb = codec::decode_jpeg(flat_jpeg(20, 3, JCS_RGB, 3, { 200, 100, 50 }), UINT64_MAX);
    ASSERT_TRUE(rgb.has_value()) << rgb.error();
    EXPECT_EQ(rgb->color_type(), ColorType::Rgb);
    // Colour goes through libjpeg's YCbCr conversion and back, so it gets a wider tolerance than
    // gray.
    expect_flat(*rgb, { 200, 100, 50 }, 3);
}

TEST(JpegDecode, ConvertsAdobeCmykToRgb)
{
    // libjpeg marks CMYK files with the Adobe segment, whose values count ink inversely.
    auto image = codec::decode_jpeg(flat_jpeg(8, 8, JCS_CMYK, 4, { 255, 0, 255, 128 }), UINT64_MAX);
    ASSERT_TRUE(image.has_value()) << image.error();
    EXPECT_EQ(image->color_type(), ColorType::Rgb);
    // The expected values equal each of the first three inputs times the fourth over 255: 255 ×
    // 128 / 255 = 128 and 0 × 128 / 255 = 0.
    expect_flat(*image, { 128, 0, 128 }, 2);
}

TEST(JpegDecode, ReadsProgressiveFiles)
{
    auto image = codec::decode_jpeg(
        flat_jpeg(50, 40, JCS_RGB, 3, { 10, 250, 90 }, Progression::Progressive), UINT64_MAX);
    ASSERT_TRUE(image.has_value()) << image.error();
    expect_flat(*image, { 10, 250, 90 }, 3);
}

TEST(JpegDecode, RefusesPixelDataOverTheBudget)
{
    auto jpeg = flat_jpeg(100, 100, JCS_RGB, 3, { 1, 2, 3 });
    // 100 × 100 pixels × 3 bytes is exactly 30000, so the budget is inclusive and one byte less is
    // refused.
    EXPECT_TRUE(codec::decode_jpeg(jpeg, 30000).has_value());
    auto refused = codec::decode_jpeg(jpeg, 29999);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "Memory limit exceeded");
}

TEST(JpegDecode, LimitsTheDecodersOwnMemoryToTheRestOfTheBudget)
{
    // A progressive file keeps every coefficient of the image (2 bytes per sample), beyond the
    // 3 bytes per pixel of the result.
    auto jpeg = flat_jpeg(512, 512, JCS_RGB, 3, { 1, 2, 3 }, Progression::Progressive);
    // The result takes 786432 bytes, and the coefficients take twice that, 1572864; four times the
    // pixels covers both, while 100000 spare bytes do not.
    std::uint64_t pixels = 512 * 512 * 3;
    EXPECT_TRUE(codec::decode_jpeg(jpeg, pixels * 4).has_value());
    auto refused = codec::decode_jpeg(jpeg, pixels + 100000);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "Memory limit exceeded");
}

TEST(JpegDecode, ReportsDamageWithLibjpegsDescription)
{
    auto good = flat_jpeg(64, 64, JCS_RGB, 3, { 9, 9, 9 });
    // Each refusal pairs a name, an input and the whole message expected; the first two end before
    // the image data is complete, and the last does not start with the SOI marker.
    test::Refusal const refusals[] = {
        { "truncated", Bytes(good.begin(), good.begin() + long(good.size() * 3 / 4)),
          "Format error decoding Jpeg: Premature end of JPEG file" },
        { "header only", Bytes { 0xFF, 0xD8, 0xFF },
          "Format error decoding Jpeg: Premature end of JPEG file" },
        { "empty", Bytes {}, "Format error decoding Jpeg: Empty input file" },
        { "not a JPEG", Bytes { 'B', 'M', 0, 0 },
          "Format error decoding Jpeg: Not a JPEG file: starts with 0x42 0x4d" },
    };
    test::expect_refusals(refusals, codec::decode_jpeg);
}
