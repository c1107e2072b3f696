#include "codec/bmp_decode.h"

#include "codec/bitmap.h"

#include "tests/unit/codec/test_images.h"

#include <gtest/gtest.h>

using codec::BitDepth;
using codec::ColorType;
using Bytes = std::vector<std::uint8_t>;

namespace {

void put_u16(Bytes& out, std::size_t offset, std::uint16_t value)
{
    out[offset] = std::uint8_t(value);
    out[offset + 1] = std::uint8_t(value >> 8);
}

void put_u32(Bytes& out, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[offset + i] = std::uint8_t(value >> (8 * i));
}

struct BmpSpec {
    std::uint32_t header_size = 40;
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t bits_per_pixel = 24;
    std::uint32_t compression = 0;
    std::uint32_t colors_used = 0;
    std::vector<std::uint32_t> masks = {}; // Inside a long header, or after a 40-byte one.
    Bytes palette = {};                    // Four bytes per entry (three for a core header).
    std::vector<Bytes> stored_rows = {};   // As stored, without the padding to four bytes.
};

Bytes bmp_of(BmpSpec const& spec)
{
    auto masks_after_header = spec.header_size == 40 ? spec.masks.size() * 4 : 0;
    auto pixel_offset = 14 + spec.header_size + masks_after_header + spec.palette.size();
    Bytes file(pixel_offset, 0);
    file[0] = 'B';
    file[1] = 'M';
    put_u32(file, 10, std::uint32_t(pixel_offset));
    put_u32(file, 14, spec.header_size);
    if (spec.header_size == 12) {
        put_u16(file, 18, std::uint16_t(spec.width));
        put_u16(file, 20, std::uint16_t(spec.height));
        put_u16(file, 22, 1);
        put_u16(file, 24, spec.bits_per_pixel);
    } else {
        put_u32(file, 18, std::uint32_t(spec.width));
        put_u32(file, 22, std::uint32_t(spec.height));
        put_u16(file, 26, 1);
        put_u16(file, 28, spec.bits_per_pixel);
        put_u32(file, 30, spec.compression);
        put_u32(file, 46, spec.colors_used);
        for (std::size_t i = 0; i < spec.masks.size(); ++i)
            put_u32(file, 54 + 4 * i, spec.masks[i]);
    }
    std::copy(spec.palette.begin(), spec.palette.end(),
              file.begin() + long(pixel_offset - spec.palette.size()));
    for (auto const& row : spec.stored_rows) {
        file.insert(file.end(), row.begin(), row.end());
        file.resize(file.size() + (4 - row.size() % 4) % 4, 0);
    }
    put_u32(file, 2, std::uint32_t(file.size()));
    return file;
}

} // namespace

TEST(BmpDecode, DecodesEveryPixelLayout)
{
    struct Case {
        char const* name;
        BmpSpec spec;
        ColorType expected_type;
        Bytes expected;
    };
    Case const cases[] = {
        { "24-bit bottom-up",
          { .width = 2,
            .height = 2,
            .stored_rows = { { 1, 2, 3, 4, 5, 6 }, { 7, 8, 9, 10, 11, 12 } } },
          ColorType::Rgb,
          { 9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4 } },
        { "24-bit top-down",
          { .width = 1, .height = -2, .stored_rows = { { 1, 2, 3 }, { 4, 5, 6 } } },
          ColorType::Rgb,
          { 3, 2, 1, 6, 5, 4 } },
        { "32-bit without masks ignores the fourth byte",
          { .width = 1, .height = 1, .bits_per_pixel = 32, .stored_rows = { { 1, 2, 3, 0 } } },
          ColorType::Rgb,
          { 3, 2, 1 } },
        { "32-bit with alpha mask after the header",
          { .width = 1,
            .height = 1,
            .bits_per_pixel = 32,
            .compression = 6,
            .masks = { 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000 },
            .stored_rows = { { 1, 2, 3, 4 } } },
          ColorType::Rgba,
          { 3, 2, 1, 4 } },
        { "32-bit bit fields in a V4 header",
          { .header_size = 108,
            .width = 1,
            .height = 1,
            .bits_per_pixel = 32,
            .compression = 3,
            .masks = { 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000 },
            .stored_rows = { { 1, 2, 3, 4 } } },
          ColorType::Rgba,
          { 1, 2, 3, 4 } },
        { "16-bit 5-5-5",
          { .width = 2,
            .height = 1,
            .bits_per_pixel = 16,
            .stored_rows = { { 0x00, 0x7C, 0x1F, 0x00 } } },
          ColorType::Rgb,
          { 255, 0, 0, 0, 0, 255 } },
        { "16-bit 5-6-5 bit fields",
          { .width = 1,
            .height = 1,
            .bits_per_pixel = 16,
            .compression = 3,
            .masks = { 0xF800, 0x07E0, 0x001F },
            .stored_rows = { { 0xE0, 0x07 } } },
          ColorType::Rgb,
          { 0, 255, 0 } },
        { "8-bit palette",
          { .width = 3,
            .height = 1,
            .bits_per_pixel = 8,
            .colors_used = 2,
            .palette = { 1, 2, 3, 0, 4, 5, 6, 0 },
            .stored_rows = { { 1, 0, 1 } } },
          ColorType::Rgb,
          { 6, 5, 4, 3, 2, 1, 6, 5, 4 } },
        { "4-bit palette",
          { .width = 3,
            .height = 1,
            .bits_per_pixel = 4,
            .colors_used = 2,
            .palette = { 1, 2, 3, 0, 4, 5, 6, 0 },
            .stored_rows = { { 0x10, 0x10 } } },
          ColorType::Rgb,
          { 6, 5, 4, 3, 2, 1, 6, 5, 4 } },
        { "1-bit palette",
          { .width = 9,
            .height = 1,
            .bits_per_pixel = 1,
            .palette = { 0, 0, 0, 0, 255, 255, 255, 0 },
            .stored_rows = { { 0b10000001, 0b10000000 } } },
          ColorType::Rgb,
          { 255, 255, 255, 0, 0, 0, 0, 0,   0,   0,   0,   0,   0,  0,
            0,   0,   0,   0, 0, 0, 0, 255, 255, 255, 255, 255, 255 } },
        { "core header",
          { .header_size = 12, .width = 1, .height = 1, .stored_rows = { { 1, 2, 3 } } },
          ColorType::Rgb,
          { 3, 2, 1 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = codec::decode_bmp(bmp_of(c.spec), UINT64_MAX);
        ASSERT_TRUE(image.has_value()) << image.error();
        EXPECT_EQ(image->color_type(), c.expected_type);
        EXPECT_EQ(image->bit_depth(), BitDepth::Eight);
        EXPECT_EQ(image->width(), std::uint32_t(c.spec.width));
        EXPECT_EQ(image->height(), std::uint32_t(std::abs(c.spec.height)));
        EXPECT_EQ(test::samples_of(*image), c.expected);
    }
}

TEST(BmpDecode, ReadsTheClipboardsOwnBitmapBack)
{
    auto image = test::make_image(13, 7, ColorType::Rgba, BitDepth::Eight, test::Content::Random);
    auto file = codec::bmp_file(image.view());
    ASSERT_TRUE(file.has_value());
    auto decoded = codec::decode_bmp(*file, UINT64_MAX);
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    EXPECT_EQ(decoded->color_type(), ColorType::Rgba);
    EXPECT_EQ(test::samples_of(*decoded), test::samples_of(image));
}

TEST(BmpDecode, RefusesPixelDataOverTheBudget)
{
    auto file =
        bmp_of({ .width = 10, .height = 10, .stored_rows = std::vector<Bytes>(10, Bytes(30, 1)) });
    EXPECT_TRUE(codec::decode_bmp(file, 300).has_value());
    auto refused = codec::decode_bmp(file, 299);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "Memory limit exceeded");
}

TEST(BmpDecode, ChecksTheBudgetBeforeTheMissingPixelData)
{
    auto file = bmp_of({ .width = 100000, .height = 100000 });
    auto refused = codec::decode_bmp(file, 536'870'912);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "Memory limit exceeded");
    auto truncated = codec::decode_bmp(file, UINT64_MAX);
    ASSERT_FALSE(truncated.has_value());
    EXPECT_EQ(truncated.error(), "Format error decoding Bmp: the pixel data is truncated");
}

TEST(BmpDecode, ReportsDamagedAndUnsupportedFiles)
{
    auto two_rows = std::vector<Bytes> { { 1, 2, 3 }, { 4, 5, 6 } };
    auto good = bmp_of({ .width = 1, .height = 2, .stored_rows = two_rows });
    auto bit_fields = bmp_of({ .width = 1,
                               .height = 1,
                               .bits_per_pixel = 32,
                               .compression = 3,
                               .masks = { 0xFF, 0xFF00, 0xFF0000 },
                               .stored_rows = { { 1, 2, 3, 4 } } });
    auto header_size = [&](std::uint32_t size) {
        auto file = good;
        put_u32(file, 14, size);
        return file;
    };
    test::Refusal const refusals[] = {
        { "too short", Bytes { 'B', 'M', 0, 0 }, "Format error decoding Bmp: not a bitmap file" },
        { "header size", header_size(64), "Format error decoding Bmp: unsupported header size 64" },
        { "header cut", Bytes(good.begin(), good.begin() + 30),
          "Format error decoding Bmp: the header is truncated" },
        { "zero width", bmp_of({ .width = 0, .height = 1 }),
          "Format error decoding Bmp: invalid width 0" },
        { "negative width", bmp_of({ .width = -3, .height = 1 }),
          "Format error decoding Bmp: invalid width -3" },
        { "zero height", bmp_of({ .width = 1, .height = 0 }),
          "Format error decoding Bmp: invalid height 0" },
        { "lowest height", bmp_of({ .width = 1, .height = INT32_MIN }),
          "Format error decoding Bmp: invalid height -2147483648" },
        { "run-length", bmp_of({ .width = 1, .height = 1, .bits_per_pixel = 8, .compression = 1 }),
          "Format error decoding Bmp: unsupported compression 1" },
        { "embedded PNG", bmp_of({ .width = 1, .height = 1, .compression = 5 }),
          "Format error decoding Bmp: unsupported compression 5" },
        { "bit fields at 24 bits", bmp_of({ .width = 1, .height = 1, .compression = 3 }),
          "Format error decoding Bmp: bit fields need 16 or 32 bits per pixel" },
        { "2 bits per pixel", bmp_of({ .width = 1, .height = 1, .bits_per_pixel = 2 }),
          "Format error decoding Bmp: unsupported bits per pixel 2" },
        { "split mask",
          bmp_of({ .width = 1,
                   .height = 1,
                   .bits_per_pixel = 32,
                   .compression = 3,
                   .masks = { 0x0F0F, 0xF0, 0xF00 } }),
          "Format error decoding Bmp: invalid bit-field mask 3855" },
        { "mask outside the pixel",
          bmp_of({ .width = 1,
                   .height = 1,
                   .bits_per_pixel = 16,
                   .compression = 3,
                   .masks = { 0xF0000, 0xF0, 0xF } }),
          "Format error decoding Bmp: invalid bit-field mask 983040" },
        { "masks cut", Bytes(bit_fields.begin(), bit_fields.begin() + 60),
          "Format error decoding Bmp: the bit-field masks are truncated" },
        { "rows cut", Bytes(good.begin(), good.end() - 5),
          "Format error decoding Bmp: the pixel data is truncated" },
        { "palette cut",
          bmp_of({ .width = 1,
                   .height = 1,
                   .bits_per_pixel = 8,
                   .colors_used = 0,
                   .palette = { 1, 2, 3, 0 } }),
          "Format error decoding Bmp: the pixel data is truncated" },
        { "index outside the palette",
          bmp_of({ .width = 1,
                   .height = 1,
                   .bits_per_pixel = 8,
                   .colors_used = 1,
                   .palette = { 1, 2, 3, 0 },
                   .stored_rows = { { 1 } } }),
          "Format error decoding Bmp: palette index 1 outside the palette" },
    };
    test::expect_refusals(refusals, codec::decode_bmp);
}
