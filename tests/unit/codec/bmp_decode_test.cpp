/*
 * Checks codec::decode_bmp against bitmaps assembled byte by byte with bmp_of. The cases cover
 * every supported header, bit depth and mask layout, RLE8 and RLE4 streams, the memory budget and
 * the exact text of each refusal. A replaced nothrow array new records the largest block asked for
 * while an AllocationWatch lives. That lets the last test show that damaged run-length data is
 * refused before the image's pixel memory is taken.
 */
#include "codec/bmp_decode.h"

#include "codec/bitmap.h"

#include "tests/unit/codec/test_images.h"

#include "tests/support/file_bytes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <string>

using codec::BitDepth;
using codec::ColorType;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Writes the value little-endian, low byte first, as BMP fields are stored.
void put_u16(Bytes& out, std::size_t offset, std::uint16_t value)
{
    out[offset] = std::uint8_t(value);
    out[offset + 1] = std::uint8_t(value >> 8);
}

// Writes the four bytes little-endian.
void put_u32(Bytes& out, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[offset + i] = std::uint8_t(value >> (8 * i));
}

// Describes one bitmap for bmp_of. The defaults are a 1 × 1, 24-bit, uncompressed file with a
// 40-byte header and no rows, so a case sets only the fields it changes.
struct BmpSpec {
    std::uint32_t header_size = 40;
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t bits_per_pixel = 24;
    std::uint32_t compression = 0;
    std::uint32_t image_size = 0;
    std::uint32_t colors_used = 0;
    std::vector<std::uint32_t> masks = {}; // Inside a long header, or after a 40-byte one.
    Bytes palette = {};                    // Four bytes per entry (three for a core header).
    std::vector<Bytes> stored_rows = {};   // As stored, without the padding to four bytes.
    Bytes run_length = {};                 // A run-length stream, stored as it is.
};

// Lays out the file header, bitmap header, masks, palette, padded rows and run-length bytes in
// that order. It also fills in the pixel offset and the total size, so the decoder sees a
// consistent file unless a case edits it afterwards.
Bytes bmp_of(BmpSpec const& spec)
{
    // Masks take their own bytes only after a 40-byte header. In a longer header they sit inside
    // it from offset 54, and the header size already covers them.
    auto masks_after_header = spec.header_size == 40 ? spec.masks.size() * 4 : 0;
    auto pixel_offset = 14 + spec.header_size + masks_after_header + spec.palette.size();
    Bytes file(pixel_offset, 0);
    file[0] = 'B';
    file[1] = 'M';
    put_u32(file, 10, std::uint32_t(pixel_offset));
    put_u32(file, 14, spec.header_size);
    // A 12-byte core header stores width and height in 16 bits and has no compression, size or
    // colour fields.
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
        put_u32(file, 34, spec.image_size);
        put_u32(file, 46, spec.colors_used);
        for (std::size_t i = 0; i < spec.masks.size(); ++i)
            put_u32(file, 54 + 4 * i, spec.masks[i]);
    }
    // The palette ends exactly at the pixel offset.
    std::copy(spec.palette.begin(), spec.palette.end(),
              file.begin() + long(pixel_offset - spec.palette.size()));
    for (auto const& row : spec.stored_rows) {
        file.insert(file.end(), row.begin(), row.end());
        // Pads each row to a multiple of four bytes: a 3-byte row gets (4 - 3) % 4 = 1 zero byte,
        // and a 4-byte row gets none.
        file.resize(file.size() + (4 - row.size() % 4) % 4, 0);
    }
    file.insert(file.end(), spec.run_length.begin(), spec.run_length.end());
    // The size field is written last, after the rows and run-length bytes have been appended.
    put_u32(file, 2, std::uint32_t(file.size()));
    return file;
}

// The compression field values for RLE8 and RLE4.
constexpr std::uint32_t rle8 = 1;
constexpr std::uint32_t rle4 = 2;

// Four colours, stored B, G, R, 0: index i is R, G, B = 3i + 3, 3i + 2, 3i + 1.
Bytes const four_colours = { 1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0 };

// The pixels of rows given from the top as digits of four_colours.
Bytes pixels_of(std::vector<std::string> const& rows)
{
    Bytes pixels;
    for (auto const& row : rows)
        for (char digit : row) {
            // For example, digit '2' gives index 2 and the RGB samples 9, 8, 7.
            auto index = std::uint8_t(digit - '0');
            pixels.insert(pixels.end(), { std::uint8_t(3 * index + 3), std::uint8_t(3 * index + 2),
                                          std::uint8_t(3 * index + 1) });
        }
    return pixels;
}

// Builds an RLE bitmap over the four-colour palette, at 8 bits per pixel for RLE8 and 4 otherwise.
// The stream is stored right after the palette.
BmpSpec run_length_bmp(std::uint32_t compression, std::int32_t width, std::int32_t height,
                       Bytes stream)
{
    return { .width = width,
             .height = height,
             .bits_per_pixel = std::uint16_t(compression == rle8 ? 8 : 4),
             .compression = compression,
             .colors_used = 4,
             .palette = four_colours,
             .run_length = std::move(stream) };
}

Bytes bmp_file_bytes(std::string const& name)
{
    // BMP_FILES_DIR names the directory that holds the stored sample files.
    auto text = test::file_bytes(std::string(BMP_FILES_DIR) + "/" + name);
    return { text.begin(), text.end() };
}

// These are shared with the replaced operator new, which runs on whichever thread allocates, hence
// the atomics.
std::atomic<bool> watching_allocations = false;
std::atomic<std::size_t> largest_allocation = 0;

// The largest block of memory that the codec asks for while the watch lives (an image's pixels
// are one such block).
class AllocationWatch {
  public:
    // Resetting the maximum when the watch starts keeps blocks taken earlier out of it.
    AllocationWatch()
    {
        largest_allocation = 0;
        watching_allocations = true;
    }
    ~AllocationWatch() { watching_allocations = false; }
    AllocationWatch(AllocationWatch const&) = delete;
    AllocationWatch& operator=(AllocationWatch const&) = delete;

    // The largest size seen since construction.
    std::size_t largest() const { return largest_allocation; }
};

} // namespace

// The library's own behaviour, seen by the watch: the codec takes an image's memory this way.
void* operator new[](std::size_t size, std::nothrow_t const&) noexcept
{
    if (watching_allocations) {
        auto largest = largest_allocation.load();
        // compare_exchange_weak reloads largest when it fails, so the loop ends once the stored
        // maximum is at least size or once size has been stored.
        while (size > largest && !largest_allocation.compare_exchange_weak(largest, size)) {
        }
    }
    // Delegates to the throwing form and turns bad_alloc into nullptr, as the nothrow form must.
    try {
        return ::operator new[](size);
    } catch (std::bad_alloc const&) {
        return nullptr;
    }
}

TEST(BmpDecode, DecodesEveryPixelLayout)
{
    // Stored rows hold B, G, R, while the expected samples are R, G, B from the top row down. For
    // example, the first case's stored first row 1 to 6 is the bottom row 3, 2, 1, 6, 5, 4, so it
    // comes last.
    struct Case {
        char const* name;
        BmpSpec spec;
        ColorType expected_type;
        Bytes expected;
    };
    // The 5-5-5 pixels 0x7C00 and 0x001F give full red and full blue, each 5-bit 31 scaled to 255,
    // and 0x07E0 in 5-6-5 gives full green. The 4-bit row 0x10 0x10 reads high nibble first as
    // indices 1, 0, 1. The 1-bit row reads the most significant bit first, so pixels 0, 7 and 8
    // are white.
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
        // UINT64_MAX keeps the memory budget out of the way.
        auto image = codec::decode_bmp(bmp_of(c.spec), UINT64_MAX);
        ASSERT_TRUE(image.has_value()) << image.error();
        EXPECT_EQ(image->color_type(), c.expected_type);
        EXPECT_EQ(image->bit_depth(), BitDepth::Eight);
        EXPECT_EQ(image->width(), std::uint32_t(c.spec.width));
        // The absolute value is taken because a negative height marks a top-down file.
        EXPECT_EQ(image->height(), std::uint32_t(std::abs(c.spec.height)));
        EXPECT_EQ(test::samples_of(*image), c.expected);
    }
}

TEST(BmpDecode, ReadsTheClipboardsOwnBitmapBack)
{
    auto image = test::make_image(13, 7, ColorType::Rgba, BitDepth::Eight, test::Content::Random);
    // bmp_file writes a V5 header with an alpha mask, so the decoder keeps the alpha and returns
    // RGBA.
    auto file = codec::bmp_file(image.view());
    ASSERT_TRUE(file.has_value());
    auto decoded = codec::decode_bmp(*file, UINT64_MAX);
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    EXPECT_EQ(decoded->color_type(), ColorType::Rgba);
    EXPECT_EQ(test::samples_of(*decoded), test::samples_of(image));
}

TEST(BmpDecode, RefusesPixelDataOverTheBudget)
{
    struct Case {
        char const* name;
        Bytes file;
    };
    // Both files are 10 × 10 RGB, which is 300 bytes of pixels. The run-length file holds only an
    // end-of-bitmap code, yet it is still charged for the whole image.
    Case const cases[] = {
        { "uncompressed",
          bmp_of(
              { .width = 10, .height = 10, .stored_rows = std::vector<Bytes>(10, Bytes(30, 1)) }) },
        { "run-length", bmp_of(run_length_bmp(rle8, 10, 10, { 0, 1 })) },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // A budget equal to the pixel size is allowed, and one byte less is refused.
        EXPECT_TRUE(codec::decode_bmp(c.file, 300).has_value());
        auto refused = codec::decode_bmp(c.file, 299);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error(), "Memory limit exceeded");
    }
}

TEST(BmpDecode, ChecksTheBudgetBeforeTheMissingPixelData)
{
    // 100000 × 100000 × 3 bytes is far above the 512 MiB budget, and the file has no rows at all.
    auto file = bmp_of({ .width = 100000, .height = 100000 });
    auto refused = codec::decode_bmp(file, 536'870'912);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "Memory limit exceeded");
    // Without a limit the same file fails for its absent pixels, so the budget is checked before
    // the rows are read.
    auto truncated = codec::decode_bmp(file, UINT64_MAX);
    ASSERT_FALSE(truncated.has_value());
    EXPECT_EQ(truncated.error(), "Format error decoding Bmp: the pixel data is truncated");
}

TEST(BmpDecode, ReportsDamagedAndUnsupportedFiles)
{
    auto two_rows = std::vector<Bytes> { { 1, 2, 3 }, { 4, 5, 6 } };
    // The file holds two 24-bit rows of one pixel, each padded to four bytes: 14 + 40 + 8 = 62
    // bytes.
    auto good = bmp_of({ .width = 1, .height = 2, .stored_rows = two_rows });
    // Three masks follow the 40-byte header and occupy bytes 54 to 66, so cutting the file at 60
    // ends inside them.
    auto bit_fields = bmp_of({ .width = 1,
                               .height = 1,
                               .bits_per_pixel = 32,
                               .compression = 3,
                               .masks = { 0xFF, 0xFF00, 0xFF0000 },
                               .stored_rows = { { 1, 2, 3, 4 } } });
    // Copies the good file with only the header size changed, so the size check is the first to
    // fail.
    auto header_size = [&](std::uint32_t size) {
        auto file = good;
        put_u32(file, 14, size);
        return file;
    };
    // 0x0F0F (3855) has a gap in its bits, and 0xF0000 (983040) has bits above a 16-bit pixel.
    // INT32_MIN is refused as a height because it has no positive counterpart. The palette-cut
    // file declares zero colours and stores no rows.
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
        { "embedded JPEG", bmp_of({ .width = 1, .height = 1, .compression = 4 }),
          "Format error decoding Bmp: unsupported compression 4" },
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

// The files were written by ImageMagick 6.9 from one picture of 261 × 3 pixels (runs longer
// than 255 pixels, single pixels, and a row width that leaves three pixels of padding, which
// ImageMagick encodes as pixels of its own):
//   convert -size 261x3 xc:red -fill blue -draw "line 0,1 130,1" -fill lime -draw "point 200,1"
//       -fill yellow -draw "point 0,2 point 2,2 point 4,2 point 5,2 point 260,2"
//       -type Palette picture.png
//   convert picture.png -type Palette -compress RLE bmp3:rle8_info_header.bmp
//   convert picture.png -type Palette -compress RLE bmp:rle8_v5_header.bmp
//   convert picture.png -depth 8 rgb:rle8_pixels.rgb
TEST(BmpDecode, DecodesRunLengthFilesOfAStandardTool)
{
    // The raw file holds 261 × 3 pixels of three bytes each, compared sample for sample with the
    // decoded image.
    auto expected = bmp_file_bytes("rle8_pixels.rgb");
    ASSERT_EQ(expected.size(), 261u * 3 * 3);
    // The same picture stored under a 40-byte header and under a V5 header must decode
    // identically.
    for (char const* name : { "rle8_info_header.bmp", "rle8_v5_header.bmp" }) {
        SCOPED_TRACE(name);
        auto image = codec::decode_bmp(bmp_file_bytes(name), UINT64_MAX);
        ASSERT_TRUE(image.has_value()) << image.error();
        EXPECT_EQ(image->width(), 261u);
        EXPECT_EQ(image->height(), 3u);
        EXPECT_EQ(image->color_type(), ColorType::Rgb);
        EXPECT_EQ(test::samples_of(*image), expected);
    }
}

TEST(BmpDecode, DecodesEveryRunLengthCode)
{
    struct Case {
        char const* name;
        BmpSpec spec;
        std::vector<std::string> rows; // from the top, as indices of four_colours
    };
    // Overrides the stored image size of a ready spec.
    auto sized = [](BmpSpec spec, std::uint32_t image_size) {
        spec.image_size = image_size;
        return spec;
    };
    // In the first stream, 3, 1 puts three pixels of index 1 on the bottom row and 0, 0 ends that
    // line. Then 2, 2 and 1, 3 fill the next row with 2, 2, 3, and 0, 0 and 0, 1 end the line and
    // the bitmap, giving "223" over "111".
    Case const cases[] = {
        { "encoded runs, bottom row first",
          run_length_bmp(rle8, 3, 2, { 3, 1, 0, 0, 2, 2, 1, 3, 0, 0, 0, 1 }),
          { "223", "111" } },
        { "absolute runs, the odd one padded",
          run_length_bmp(rle8, 7, 1, { 0, 3, 1, 2, 3, 0, 0, 4, 3, 2, 1, 0, 0, 1 }),
          { "1233210" } },
        { "a delta leaves the pixels it skips at the first colour",
          run_length_bmp(rle8, 4, 3, { 1, 1, 0, 2, 2, 1, 1, 2, 0, 1 }),
          { "0000", "0002", "1000" } },
        { "an early end of a line and of the bitmap",
          run_length_bmp(rle8, 3, 3, { 1, 2, 0, 0, 2, 3, 0, 1 }),
          { "000", "330", "200" } },
        { "runs into the row's padding",
          run_length_bmp(rle8, 3, 2, { 4, 1, 0, 0, 0, 3, 1, 2, 3, 0, 1, 3, 0, 1 }),
          { "123", "111" } },
        { "a stored size past the end of the file",
          sized(run_length_bmp(rle8, 1, 1, { 1, 2, 0, 1 }), 1000),
          { "2" } },
        { "RLE4 encoded runs take both halves in turn",
          run_length_bmp(rle4, 5, 2, { 5, 0x12, 0, 0, 3, 0x31, 0, 1 }),
          { "31300", "12121" } },
        { "RLE4 absolute runs of odd counts, the odd byte count padded",
          run_length_bmp(rle4, 8, 1, { 0, 3, 0x12, 0x30, 0, 5, 0x01, 0x23, 0x00, 0, 0, 1 }),
          { "12301230" } },
    };
    // In the delta case, 0, 2, 2, 1 moves from x 1 on the bottom row to x 3 one row up. In the
    // padding case, the fourth pixel of 4, 1 and the run 1, 3 at x 3 fall in the padding and are
    // dropped. A stored size of 1000 that lies past the file's end is not an error.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // In RLE4, the absolute run 0, 5 takes five nibbles in three bytes, so one pad byte
        // follows and the next code starts at an even byte count; 0, 3 takes two bytes and needs
        // none.
        auto image = codec::decode_bmp(bmp_of(c.spec), UINT64_MAX);
        ASSERT_TRUE(image.has_value()) << image.error();
        EXPECT_EQ(image->color_type(), ColorType::Rgb);
        // The width comes from the digit count of the first row and the height from the number of
        // rows.
        EXPECT_EQ(image->width(), c.rows[0].size());
        EXPECT_EQ(image->height(), c.rows.size());
        EXPECT_EQ(test::samples_of(*image), pixels_of(c.rows));
    }
}

TEST(BmpDecode, ReportsDamagedRunLengthData)
{
    // Applies change to the spec before building the file, for fields that run_length_bmp sets
    // itself.
    auto with = [](BmpSpec spec, auto change) {
        change(spec);
        return bmp_of(spec);
    };
    // Past the end of a row means beyond the padded width: a 5-pixel run, a 5-pixel absolute run
    // or a delta of 5 in a 3-pixel row, or 9 nibbles in a 5-pixel RLE4 row.
    auto past_row = "Format error decoding Bmp: the run-length data goes past the end of a row";
    // This error covers pixels after an end of line in a one-row image, a second end of line
    // there, and a delta of three rows in a two-row image.
    auto past_image = "Format error decoding Bmp: the run-length data goes past the last row";
    // Reported when the stream stops cleanly between codes. That includes an empty stream and a
    // stream cut short by a stored image size of 2, which hides the end marker.
    auto no_end = "Format error decoding Bmp: the run-length data has no end marker";
    // Reported instead when the stream stops inside a code: after a lone count, inside the pixels
    // of an absolute run or before its pad byte, or inside a delta. It is also reported when the
    // pixel offset lies past the end of the file.
    auto truncated = "Format error decoding Bmp: the pixel data is truncated";
    // Rows of three pixels have room for four with their padding; RLE4 rows of five for eight.
    test::Refusal const refusals[] = {
        { "RLE8 at 4 bits",
          with(run_length_bmp(rle8, 3, 1, { 0, 1 }), [](auto& s) { s.bits_per_pixel = 4; }),
          "Format error decoding Bmp: RLE8 compression needs 8 bits per pixel" },
        { "RLE4 at 8 bits",
          with(run_length_bmp(rle4, 3, 1, { 0, 1 }), [](auto& s) { s.bits_per_pixel = 8; }),
          "Format error decoding Bmp: RLE4 compression needs 4 bits per pixel" },
        { "top-down", bmp_of(run_length_bmp(rle8, 3, -1, { 0, 1 })),
          "Format error decoding Bmp: a run-length bitmap cannot be top-down" },
        { "encoded run past the padding", bmp_of(run_length_bmp(rle8, 3, 1, { 5, 1, 0, 1 })),
          past_row },
        { "absolute run past the padding",
          bmp_of(run_length_bmp(rle8, 3, 1, { 0, 5, 1, 1, 1, 1, 1, 0, 0, 1 })), past_row },
        { "RLE4 run past the padding", bmp_of(run_length_bmp(rle4, 5, 1, { 9, 0x11, 0, 1 })),
          past_row },
        { "delta past the padding", bmp_of(run_length_bmp(rle8, 3, 1, { 0, 2, 5, 0, 0, 1 })),
          past_row },
        { "pixels past the last row",
          bmp_of(run_length_bmp(rle8, 3, 1, { 1, 1, 0, 0, 1, 1, 0, 1 })), past_image },
        { "end of line past the last row", bmp_of(run_length_bmp(rle8, 3, 1, { 0, 0, 0, 0, 0, 1 })),
          past_image },
        { "delta past the last row", bmp_of(run_length_bmp(rle8, 3, 2, { 0, 2, 0, 3, 0, 1 })),
          past_image },
        { "no end marker", bmp_of(run_length_bmp(rle8, 3, 1, { 3, 1, 0, 0 })), no_end },
        { "no data", bmp_of(run_length_bmp(rle8, 3, 1, {})), no_end },
        { "end marker past the stored size",
          with(run_length_bmp(rle8, 3, 1, { 3, 1, 0, 1 }), [](auto& s) { s.image_size = 2; }),
          no_end },
        { "cut inside a code", bmp_of(run_length_bmp(rle8, 3, 1, { 3 })), truncated },
        { "cut inside an absolute run", bmp_of(run_length_bmp(rle8, 3, 1, { 0, 3, 1, 2 })),
          truncated },
        { "absolute run without its padding", bmp_of(run_length_bmp(rle8, 3, 1, { 0, 3, 1, 2, 3 })),
          truncated },
        { "cut inside a delta", bmp_of(run_length_bmp(rle8, 3, 1, { 0, 2, 1 })), truncated },
        { "pixel offset past the end",
          [&] {
              // The end marker alone would decode; only the offset is moved one byte past the end.
              auto file = bmp_of(run_length_bmp(rle8, 3, 1, { 0, 1 }));
              put_u32(file, 10, std::uint32_t(file.size() + 1));
              return file;
          }(),
          truncated },
        { "index outside the palette", bmp_of(run_length_bmp(rle8, 3, 1, { 1, 4, 0, 1 })),
          "Format error decoding Bmp: palette index 4 outside the palette" },
        { "RLE4 index outside the palette",
          bmp_of(run_length_bmp(rle4, 3, 1, { 0, 3, 0x01, 0x50, 0, 1 })),
          "Format error decoding Bmp: palette index 5 outside the palette" },
    };
    test::expect_refusals(refusals, codec::decode_bmp);
}

TEST(BmpDecode, RefusesDamagedRunLengthDataBeforeTakingTheImagesMemory)
{
    // A few bytes that claim 2048 × 2048 pixels, 12 MiB of pixel data.
    constexpr std::int32_t side = 2048;
    // 2048 × 2048 × 3 = 12,582,912 bytes, a size no single allocation may reach while a refusal is
    // decoded.
    constexpr std::size_t pixel_bytes = std::size_t(side) * side * 3;
    auto repeated = [](Bytes code, int times) {
        Bytes stream;
        for (int i = 0; i < times; ++i)
            stream.insert(stream.end(), code.begin(), code.end());
        return stream;
    };
    // Decodes under a watch, flags a failure if any single allocation reached the image's size,
    // and then returns the result.
    auto decode_watched = [&](std::span<std::uint8_t const> file, std::uint64_t budget) {
        AllocationWatch watch;
        auto image = codec::decode_bmp(file, budget);
        EXPECT_LT(watch.largest(), pixel_bytes) << "the image's memory was taken";
        return image;
    };
    // Nine deltas of 255 reach 9 × 255 = 2295, which is past both the 2048-pixel row and the 2048
    // rows; eight deltas reach only 2040. The palette index 4 comes after two valid pixels.
    test::Refusal const refusals[] = {
        { "no end marker", bmp_of(run_length_bmp(rle8, side, side, { 3, 1, 0, 0 })),
          "Format error decoding Bmp: the run-length data has no end marker" },
        { "RLE4 without an end marker", bmp_of(run_length_bmp(rle4, side, side, { 3, 0x12 })),
          "Format error decoding Bmp: the run-length data has no end marker" },
        { "cut inside a code", bmp_of(run_length_bmp(rle8, side, side, { 0, 0, 3 })),
          "Format error decoding Bmp: the pixel data is truncated" },
        { "deltas past the end of a row",
          bmp_of(run_length_bmp(rle8, side, side, repeated({ 0, 2, 255, 0 }, 9))),
          "Format error decoding Bmp: the run-length data goes past the end of a row" },
        { "deltas past the last row",
          bmp_of(run_length_bmp(rle8, side, side, repeated({ 0, 2, 0, 255 }, 9))),
          "Format error decoding Bmp: the run-length data goes past the last row" },
        { "index outside the palette",
          bmp_of(run_length_bmp(rle8, side, side, { 2, 1, 1, 4, 0, 1 })),
          "Format error decoding Bmp: palette index 4 outside the palette" },
    };
    test::expect_refusals(refusals, decode_watched);

    // The watch sees the memory of an image that is decoded.
    AllocationWatch watch;
    auto image =
        codec::decode_bmp(bmp_of(run_length_bmp(rle8, side, side, { 2, 1, 0, 1 })), UINT64_MAX);
    ASSERT_TRUE(image.has_value()) << image.error();
    // A valid stream for the same image does take a block of at least the image's size, which
    // shows the watch can see that allocation, so the refusal checks above are meaningful.
    EXPECT_GE(watch.largest(), pixel_bytes);
}
