/*
 * Tests decode_png on files built by hand. png_of_rows deflates unfiltered rows and wraps them
 * with any extra chunks. A table of cases checks how each colour type and depth expands, and
 * libpng writes an interlaced file for a round trip. Further cases cover ancillary chunks the
 * decoder must ignore, very wide rows, the memory budget and the messages given for damaged files.
 * In the table, 16-bit files stay 16-bit and all others come out 8-bit, palettes become RGB or
 * RGBA, and tRNS adds an alpha channel.
 */
#include "codec/png_decode.h"

#include "tests/unit/codec/test_images.h"

#include <gtest/gtest.h>

#include <png.h>

using codec::BitDepth;
using codec::ColorType;
using Bytes = std::vector<std::uint8_t>;

// A PNG of unfiltered rows (filter type 0 before each row's bytes).
static Bytes png_of_rows(std::uint32_t width, std::vector<Bytes> const& rows,
                         std::uint8_t bit_depth, std::uint8_t color_type,
                         std::vector<test::Chunk> const& extra_chunks = {})
{
    Bytes raw;
    for (auto const& row : rows) {
        raw.push_back(0);
        raw.insert(raw.end(), row.begin(), row.end());
    }
    // The height is the number of rows given; rows must already be packed to the bit depth,
    // padding bits at the end included.
    return test::build_png(width, std::uint32_t(rows.size()), bit_depth, color_type,
                           test::deflate_zlib(raw), extra_chunks);
}

TEST(PngDecode, ExpandsToTheColourTypeTheFileDescribes)
{
    // Each case gives the file's width, rows, bit depth and PNG colour type number, extra chunks
    // such as PLTE and tRNS, and the type, depth and samples the decoder should produce.
    struct Case {
        char const* name;
        std::uint32_t width;
        std::vector<Bytes> rows;
        std::uint8_t bit_depth, color_type;
        std::vector<test::Chunk> chunks;
        ColorType expected_type;
        BitDepth expected_depth;
        Bytes expected;
    };
    // Four RGB entries: index 0 is (10, 20, 30), 1 is (40, 50, 60), 2 is (70, 80, 90) and 3 is
    // (100, 110, 120).
    test::Chunk const palette { "PLTE", { 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120 } };
    // Worked through: for a width of 3, the 2-bit rows 0b00011011 and 0b11100100 hold indices 0,
    // 1, 2 and 3, 2, 1, and the last two bits of each row are padding. The 4-bit row 0x0F 0x70
    // gives 0, 15 and 7, scaled by 17 to 0, 255 and 119, and a 1-bit 1 becomes 255. For a palette,
    // tRNS lists alphas by index, so index 3, past its end, stays 255; for gray and RGB it names
    // one 16-bit value whose pixels become fully transparent.
    Case const cases[] = {
        { "2-bit palette",
          3,
          { { 0b00011011 }, { 0b11100100 } },
          2,
          3,
          { palette },
          ColorType::Rgb,
          BitDepth::Eight,
          { 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 70, 80, 90, 40, 50, 60 } },
        { "palette with transparency",
          2,
          { { 0, 3 } },
          8,
          3,
          { palette, { "tRNS", { 0x00, 0x80 } } },
          ColorType::Rgba,
          BitDepth::Eight,
          { 10, 20, 30, 0, 100, 110, 120, 255 } },
        { "1-bit gray",
          10,
          { { 0b10101100, 0b11000000 } },
          1,
          0,
          {},
          ColorType::Gray,
          BitDepth::Eight,
          { 255, 0, 255, 0, 255, 255, 0, 0, 255, 255 } },
        { "4-bit gray",
          3,
          { { 0x0F, 0x70 } },
          4,
          0,
          {},
          ColorType::Gray,
          BitDepth::Eight,
          { 0, 255, 119 } },
        { "gray with transparency",
          2,
          { { 5, 6 } },
          8,
          0,
          { { "tRNS", { 0, 5 } } },
          ColorType::GrayAlpha,
          BitDepth::Eight,
          { 5, 0, 6, 255 } },
        { "16-bit gray alpha",
          1,
          { { 0x12, 0x34, 0xAB, 0xCD } },
          16,
          4,
          {},
          ColorType::GrayAlpha,
          BitDepth::Sixteen,
          { 0x12, 0x34, 0xAB, 0xCD } },
        { "16-bit rgb with transparency",
          1,
          { { 1, 2, 3, 4, 5, 6 } },
          16,
          2,
          { { "tRNS", { 1, 2, 3, 4, 5, 6 } } },
          ColorType::Rgba,
          BitDepth::Sixteen,
          { 1, 2, 3, 4, 5, 6, 0, 0 } },
        { "rgb",
          2,
          { { 1, 2, 3, 4, 5, 6 } },
          8,
          2,
          {},
          ColorType::Rgb,
          BitDepth::Eight,
          { 1, 2, 3, 4, 5, 6 } },
        { "rgba",
          1,
          { { 1, 2, 3, 4 }, { 5, 6, 7, 8 } },
          8,
          6,
          {},
          ColorType::Rgba,
          BitDepth::Eight,
          { 1, 2, 3, 4, 5, 6, 7, 8 } },
    };
    // The height is checked against the number of rows, and samples_of is compared with plain
    // bytes, so the 16-bit cases compare byte pairs.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = codec::decode_png(
            png_of_rows(c.width, c.rows, c.bit_depth, c.color_type, c.chunks), UINT64_MAX);
        ASSERT_TRUE(image.has_value()) << image.error();
        EXPECT_EQ(image->width(), c.width);
        EXPECT_EQ(image->height(), c.rows.size());
        EXPECT_EQ(image->color_type(), c.expected_type);
        EXPECT_EQ(image->bit_depth(), c.expected_depth);
        EXPECT_EQ(test::samples_of(*image), c.expected);
    }
}

static void append_to(png_structp png, png_bytep data, png_size_t length)
{
    // libpng's write callback: the io pointer is the vector given to png_set_write_fn, and each
    // call appends the bytes libpng hands over.
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// An interlaced RGBA file written by libpng itself.
static Bytes interlaced_png(codec::Image const& image)
{
    Bytes out;
    auto* png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    auto* info = png_create_info_struct(png);
    png_set_write_fn(png, &out, append_to, nullptr);
    png_set_IHDR(png, info, image.width(), image.height(), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    // png_set_interlace_handling returns the number of passes, seven for Adam7; libpng expects
    // every full row once per pass and takes from each the pixels that pass needs.
    auto passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        for (std::uint32_t y = 0; y < image.height(); ++y)
            png_write_row(png, image.samples().data() + y * image.row_bytes());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST(PngDecode, ReadsInterlacedFiles)
{
    // Neither 37 nor 29 is a multiple of 8, so the Adam7 blocks at the right and bottom edges are
    // partial.
    auto image = test::make_image(37, 29, ColorType::Rgba, BitDepth::Eight, test::Content::Random);
    auto decoded = codec::decode_png(interlaced_png(image), UINT64_MAX);
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    EXPECT_EQ(test::samples_of(*decoded), test::samples_of(image));
}

TEST(PngDecode, SkipsAncillaryChunksUnread)
{
    // A damaged profile and text would fail to inflate if libpng read them.
    std::vector<test::Chunk> chunks = { { "iCCP", { 'x', 0, 0, 1, 2, 3 } },
                                        { "zTXt", { 'k', 0, 0, 0xFF, 0xFF } },
                                        { "gAMA", { 0, 0, 0 } },
                                        { "vpAg", { 1 } } };
    // The gAMA chunk is three bytes long, not the four the standard sets, and vpAg begins with a
    // lowercase letter, which makes it an ancillary chunk under the PNG naming rules; the single
    // RGB pixel must still decode.
    auto image = codec::decode_png(png_of_rows(1, { { 9, 8, 7 } }, 8, 2, chunks), UINT64_MAX);
    ASSERT_TRUE(image.has_value()) << image.error();
    EXPECT_EQ(test::samples_of(*image), (Bytes { 9, 8, 7 }));
}

TEST(PngDecode, PutsNoLimitOnTheWidthByItself)
{
    // One row of 1,100,000 one-byte gray samples exceeds libpng's default user width limit of one
    // million, so only the budget may bound the size.
    std::vector<Bytes> rows = { Bytes(1'100'000, 3) };
    auto image = codec::decode_png(png_of_rows(1'100'000, rows, 8, 0), UINT64_MAX);
    ASSERT_TRUE(image.has_value()) << image.error();
    EXPECT_EQ(image->width(), 1'100'000u);
}

TEST(PngDecode, RefusesPixelDataOverTheBudget)
{
    // Ten rows of ten RGBA pixels make 10 × 40 = 400 bytes, so a budget of 400 is enough and 399
    // is refused.
    std::vector<Bytes> rows(10, Bytes(40, 1));
    auto png = png_of_rows(10, rows, 8, 6);
    EXPECT_TRUE(codec::decode_png(png, 400).has_value());
    auto refused = codec::decode_png(png, 399);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "Memory limit exceeded");
}

TEST(PngDecode, ReportsDamageWithLibpngsDescription)
{
    std::vector<Bytes> rows = { { 1, 2, 3 }, { 4, 5, 6 } };
    auto good = png_of_rows(1, rows, 8, 2);
    auto bad_header_crc = good;
    // Offset 29 is past the 8-byte signature and the IHDR chunk's 4-byte length, 4-byte type and
    // 13 data bytes, so it is the first byte of the IHDR CRC.
    bad_header_crc[8 + 8 + 13] ^= 1;
    auto truncated = good;
    // Eighteen bytes is more than a 12-byte IEND chunk, so the file ends inside the chunk before
    // it.
    truncated.resize(good.size() - 18);
    // The zlib stream of two rows of one RGB pixel, each led by filter byte 0, matching a 1 by 2
    // RGB header; its last byte belongs to the Adler-32 trailer, which bad_adler flips.
    auto idat = test::deflate_zlib(Bytes { 0, 1, 2, 3, 0, 4, 5, 6 });
    auto bad_adler = idat;
    bad_adler.back() ^= 1;
    // In the bad deflate stream, 0xFF after the zlib header sets the final-block bit and the
    // reserved block type 3. The bad filter row starts with filter 5, beyond the types 0 to 4.
    // ABCD starts with an uppercase letter, which marks a chunk as critical.
    test::Refusal const refusals[] = {
        { "header CRC", bad_header_crc, "Format error decoding Png: IHDR: CRC error" },
        { "truncated", truncated, "Format error decoding Png: unexpected end of file" },
        { "signature only", Bytes(good.begin(), good.begin() + 8),
          "Format error decoding Png: unexpected end of file" },
        { "zero width", test::build_png(0, 2, 8, 2, idat),
          "Format error decoding Png: Invalid IHDR data" },
        { "bad depth", test::build_png(1, 2, 7, 2, idat),
          "Format error decoding Png: Invalid IHDR data" },
        { "too few rows", test::build_png(1, 3, 8, 2, idat),
          "Format error decoding Png: Not enough image data" },
        { "bad deflate", test::build_png(1, 2, 8, 2, Bytes { 0x78, 0x9C, 0xFF, 0xFF }),
          "Format error decoding Png: IDAT: invalid block type" },
        { "bad Adler-32", test::build_png(1, 2, 8, 2, bad_adler),
          "Format error decoding Png: IDAT: incorrect data check" },
        { "bad filter",
          test::build_png(1, 2, 8, 2, test::deflate_zlib(Bytes { 5, 1, 2, 3, 0, 4, 5, 6 })),
          "Format error decoding Png: bad adaptive filter value" },
        { "unknown critical chunk", test::build_png(1, 2, 8, 2, idat, { { "ABCD", { 1 } } }),
          "Format error decoding Png: ABCD: unhandled critical chunk" },
        // libpng keeps an RGB file opaque after its header yet expands its rows with alpha.
        { "transparency chunks around a palette",
          test::build_png(1, 2, 8, 2, bad_adler,
                          { { "tRNS", { 0, 1, 0, 2, 0, 3 } },
                            { "PLTE", { 1, 2, 3 } },
                            { "tRNS", { 0, 1, 0, 2, 0, 3 } } }),
          "Format error decoding Png: inconsistent transparency chunks" },
    };
    test::expect_refusals(refusals, codec::decode_png);
}
