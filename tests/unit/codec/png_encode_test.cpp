/*
 * Tests PngEncoder and encode_png by decoding what they write. expect_decodes_to checks the
 * decoded pixels, every chunk CRC and the length of the inflated image data, and the tests run it
 * over many sizes, contents, thread counts, colour types and depths. Separate tests cover the
 * Small mode, which may drop an all-opaque alpha channel, the chunks and header written, the
 * default thread count, size refusals, and reuse of one output vector. They also cover the Banded
 * mode, whose IDAT chunks each inflate and decode on their own.
 */
#include "codec/png_encode.h"

#include "codec/convert.h"
#include "codec/png_decode.h"

#include "tests/unit/codec/test_images.h"

#include <gtest/gtest.h>

#include <algorithm>

using codec::BitDepth;
using codec::ColorType;
using test::Content;

namespace {

struct Size {
    std::uint32_t width;
    std::uint32_t height;
};

} // namespace

static std::string describe(Size size, unsigned threads, Content content)
{
    // Builds the text for SCOPED_TRACE; the content is printed as its enum value.
    return std::to_string(size.width) + "x" + std::to_string(size.height) + " on " +
           std::to_string(threads) + " threads, content " + std::to_string(int(content));
}

// Decodes with libpng and, apart, inflates the joined image data with zlib, which checks the
// stream's Adler-32 that libpng does not insist on.
static void expect_decodes_to(std::vector<std::uint8_t> const& png, codec::Image const& image)
{
    auto decoded = codec::decode_png(png, UINT64_MAX);
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    EXPECT_EQ(decoded->width(), image.width());
    EXPECT_EQ(decoded->height(), image.height());
    EXPECT_EQ(decoded->color_type(), image.color_type());
    EXPECT_EQ(decoded->bit_depth(), image.bit_depth());
    EXPECT_TRUE(std::ranges::equal(decoded->samples(), image.samples()));

    std::vector<std::uint8_t> stream;
    // Every chunk's CRC must hold, and the IDAT chunks are joined in file order into one zlib
    // stream.
    for (auto const& chunk : test::png_chunks(png)) {
        EXPECT_TRUE(chunk.crc_ok) << chunk.type;
        if (chunk.type == "IDAT")
            stream.insert(stream.end(), chunk.data.begin(), chunk.data.end());
    }
    auto filtered = test::inflate_zlib(stream);
    ASSERT_TRUE(filtered.has_value());
    // One filter byte precedes each row, so a tightly packed 3 by 5 RGBA 8-bit image with 12 row
    // bytes inflates to 5 × 13 = 65 bytes.
    EXPECT_EQ(filtered->size(), std::size_t(image.height()) * (image.row_bytes() + 1));
}

TEST(PngEncoder, WritesFilesThatDecodeToTheSamePixels)
{
    // The sizes include single pixels, one-row and one-column images, odd sizes such as 17 by 13
    // and 641 by 479, and a row of 100000 pixels.
    constexpr Size sizes[] = { { 1, 1 },     { 2, 1 },      { 1, 2 },     { 3, 5 },
                               { 17, 13 },   { 255, 3 },    { 1000, 1 },  { 1, 1000 },
                               { 641, 479 }, { 1024, 512 }, { 100000, 3 } };
    // 33 threads is more than the rows of several sizes here, such as 3 by 5 and 17 by 13.
    constexpr unsigned thread_counts[] = { 1, 2, 8, 33 };
    constexpr Content contents[] = { Content::Random, Content::Flat, Content::Gradient };
    for (auto threads : thread_counts) {
        // One encoder per thread count is reused for every size and content.
        codec::PngEncoder encoder(threads);
        for (auto size : sizes) {
            for (auto content : contents) {
                SCOPED_TRACE(describe(size, threads, content));
                auto image = test::make_image(size.width, size.height, ColorType::Rgba,
                                              BitDepth::Eight, content);
                std::vector<std::uint8_t> png;
                auto encoded = encoder.encode(image.view(), png);
                ASSERT_TRUE(encoded.has_value()) << encoded.error();
                expect_decodes_to(png, image);
            }
        }
    }
}

// A file that is kept is written small: an opaque RGBA image as its colours alone, which
// decode to the same pixels; an image with any other alpha keeps its own samples.
TEST(PngEncoder, WritesAnOpaqueImageSmallAsItsColours)
{
    for (auto threads : { 1u, 8u }) {
        codec::PngEncoder encoder(threads, codec::PngCompression::Small);
        for (auto size : { Size { 1, 1 }, Size { 333, 211 }, Size { 1920, 40 } }) {
            for (bool opaque : { true, false }) {
                SCOPED_TRACE(describe(size, threads, Content::Gradient) +
                             (opaque ? ", opaque" : ", one pixel translucent"));
                auto image = test::make_image(size.width, size.height, ColorType::Rgba,
                                              BitDepth::Eight, Content::Gradient);
                auto samples = image.samples();
                // The alpha of each RGBA pixel is its fourth sample, starting at index 3; all are
                // set to 255, and in the translucent case the last pixel's alpha then becomes 254.
                for (std::size_t i = 3; i < samples.size(); i += 4)
                    samples[i] = 255;
                if (!opaque)
                    samples[samples.size() - 1] = 254;
                std::vector<std::uint8_t> png;
                ASSERT_TRUE(encoder.encode(image.view(), png).has_value());
                // With one alpha below 255, the file must keep RGBA and match sample for sample.
                if (!opaque) {
                    expect_decodes_to(png, image);
                    continue;
                }
                auto decoded = codec::decode_png(png, UINT64_MAX);
                ASSERT_TRUE(decoded.has_value()) << decoded.error();
                // An opaque image comes back as RGB; to_rgba8 adds the alpha again, and it must
                // equal the 255 set above.
                EXPECT_EQ(decoded->color_type(), ColorType::Rgb);
                auto pixels = codec::to_rgba8(std::move(*decoded));
                ASSERT_TRUE(pixels.has_value());
                EXPECT_TRUE(std::ranges::equal(pixels->samples(), image.samples()));
            }
        }
    }
}

TEST(PngEncoder, KeepsEveryColourTypeAndDepth)
{
    // Four colour types, two depths and three sizes make 24 files from one encoder with 4 threads.
    constexpr ColorType color_types[] = { ColorType::Gray, ColorType::GrayAlpha, ColorType::Rgb,
                                          ColorType::Rgba };
    constexpr BitDepth depths[] = { BitDepth::Eight, BitDepth::Sixteen };
    codec::PngEncoder encoder(4);
    for (auto color_type : color_types) {
        for (auto depth : depths) {
            for (auto size : { Size { 1, 1 }, Size { 333, 211 }, Size { 700, 1500 } }) {
                SCOPED_TRACE(std::to_string(int(color_type)) + "/" + std::to_string(int(depth)) +
                             " " + describe(size, 4, Content::Random));
                auto image = test::make_image(size.width, size.height, color_type, depth,
                                              Content::Random, size.width);
                std::vector<std::uint8_t> png;
                ASSERT_TRUE(encoder.encode(image.view(), png).has_value());
                expect_decodes_to(png, image);
            }
        }
    }
}

TEST(PngEncoder, WritesOnlyTheHeaderImageDataAndEndChunks)
{
    auto image = test::make_image(1500, 900, ColorType::Rgba, BitDepth::Eight, Content::Gradient);
    auto png = codec::encode_png(image.view());
    ASSERT_TRUE(png.has_value()) << png.error();
    auto chunks = test::png_chunks(*png);
    // Exactly three chunks: no ancillary chunks, and all the image data in one IDAT.
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[1].type, "IDAT");
    EXPECT_EQ(chunks[2].type, "IEND");
    // IHDR data: width and height as big-endian 32-bit values (1500 and 900), bit depth 8, colour
    // type 6 for RGBA, then zero compression, filter and interlace methods.
    std::vector<std::uint8_t> header = { 0, 0, 0x05, 0xDC, 0, 0, 0x03, 0x84, 8, 6, 0, 0, 0 };
    EXPECT_EQ(chunks[0].data, header);
}

TEST(PngEncoder, UsesOneThreadPerHardwareThreadByDefault)
{
    codec::PngEncoder encoder;
    // hardware_concurrency may return 0 when it cannot tell, so the default is held at one thread
    // or more.
    EXPECT_EQ(encoder.threads(), std::max(1u, std::thread::hardware_concurrency()));
}

TEST(PngEncoder, RefusesSizesAPngCannotHold)
{
    for (auto size :
         { Size { 0, 5 }, Size { 5, 0 }, Size { 0x80000000, 1 }, Size { 1, 0x80000000 } }) {
        SCOPED_TRACE(describe(size, 1, Content::Flat));
        // The view has no samples, so the size must be refused before any pixel is read, and the
        // message names both dimensions.
        codec::ImageView view { size.width, size.height, ColorType::Rgba, BitDepth::Eight, {} };
        auto png = codec::encode_png(view);
        ASSERT_FALSE(png.has_value());
        EXPECT_EQ(png.error(), "Format error encoding Png: invalid image dimensions " +
                                   std::to_string(size.width) + "x" + std::to_string(size.height));
    }
}

TEST(PngEncoder, ReusesItsOutputAndScratchAcrossSizes)
{
    codec::PngEncoder encoder(3);
    std::vector<std::uint8_t> png;
    // The sizes shrink and grow again, so the same encoder and output vector go from a large image
    // to a small one and back; each encode must leave in png a whole file of the current image
    // only.
    for (auto size :
         { Size { 1920, 1080 }, Size { 20, 20 }, Size { 1920, 1080 }, Size { 3000, 7 } }) {
        SCOPED_TRACE(describe(size, 3, Content::Random));
        auto image = test::make_image(size.width, size.height, ColorType::Rgba, BitDepth::Eight,
                                      Content::Random, size.height);
        ASSERT_TRUE(encoder.encode(image.view(), png).has_value());
        expect_decodes_to(png, image);
    }
}

// A banded file is an ordinary PNG file to a standard decoder, and each band's IDAT chunk,
// closed by an empty final block and the Adler-32 that the band index gives, is the image data
// of a file of the band's rows: no band refers to data or rows of another.
TEST(PngEncoder, WritesBandsThatDecodeEachOnItsOwn)
{
    constexpr Size sizes[] = { { 1, 1 },   { 3, 5 },     { 1, 1000 },    { 1000, 1 },
                               { 17, 13 }, { 641, 479 }, { 1921, 1081 }, { 100000, 3 } };
    constexpr std::uint8_t final_empty_block[] = { 0x01, 0x00, 0x00, 0xFF, 0xFF };
    for (auto threads : { 1u, 8u, 33u }) {
        codec::PngEncoder encoder(threads, codec::PngCompression::Banded);
        for (auto size : sizes) {
            for (auto content : { Content::Random, Content::Gradient }) {
                SCOPED_TRACE(describe(size, threads, content));
                auto image = test::make_image(size.width, size.height, ColorType::Rgba,
                                              BitDepth::Eight, content);
                std::vector<std::uint8_t> png;
                ASSERT_TRUE(encoder.encode(image.view(), png).has_value());
                expect_decodes_to(png, image);

                auto chunks = test::png_chunks(png);
                ASSERT_GE(chunks.size(), 5u);
                // The layout is IHDR, the band index chunk, one IDAT per band, a four-byte chunk,
                // then IEND, which is why there are band_count + 4 chunks.
                ASSERT_EQ(chunks[1].type, codec::band_index_chunk);
                auto const& index = chunks[1].data;
                ASSERT_GE(index.size(), 8u);
                ASSERT_EQ(index.size() % 4, 0u);
                // The index holds the rows per band, then one big-endian Adler-32 per band; with
                // 100 rows per band, a 479-row image has (479 + 99) / 100 = 5 bands and a 24-byte
                // index.
                auto band_rows = test::load_u32_big_endian(index.data());
                auto band_count = index.size() / 4 - 1;
                ASSERT_GE(band_rows, 1u);
                EXPECT_EQ(band_count, (size.height + band_rows - 1) / band_rows);
                ASSERT_EQ(chunks.size(), band_count + 4);
                EXPECT_EQ(chunks.back().type, "IEND");
                EXPECT_EQ(chunks[chunks.size() - 2].data.size(), 4u);
                for (std::size_t band = 0; band < band_count; ++band) {
                    SCOPED_TRACE("band " + std::to_string(band));
                    auto const& chunk = chunks[2 + band];
                    ASSERT_EQ(chunk.type, "IDAT");
                    // Only band 0 starts with the two-byte zlib header, which is dropped to leave
                    // raw deflate data.
                    auto skip = band == 0 ? 2 : 0;
                    std::vector<std::uint8_t> raw(chunk.data.begin() + skip, chunk.data.end());
                    // Every band but the last stops without a final block, so an empty final
                    // stored block is appended for it to inflate on its own; the last band is
                    // taken as it stands.
                    if (band + 1 < band_count)
                        raw.insert(raw.end(), std::begin(final_empty_block),
                                   std::end(final_empty_block));
                    // A window-bits value of -15 is zlib's setting for raw deflate data with no
                    // header or trailer.
                    auto filtered = test::inflate_zlib(raw, -15);
                    ASSERT_TRUE(filtered.has_value());
                    auto adler = test::load_u32_big_endian(index.data() + 4 * (band + 1));
                    // Starting from 1, the Adler-32 initial value, the checksum of the band's
                    // filtered bytes must equal its index entry.
                    EXPECT_EQ(adler, libdeflate_adler32(1, filtered->data(), filtered->size()));

                    auto first_row = std::uint32_t(band) * band_rows;
                    // The last band can be shorter: with 100 rows per band and 479 rows, band 4
                    // starts at row 400 and holds 79.
                    auto rows = std::min(band_rows, size.height - first_row);
                    // A zlib header, the band's deflate data and the index's Adler-32 as trailer
                    // form a complete stream for a file of just these rows, decoded as 8-bit RGBA.
                    std::vector<std::uint8_t> alone = { 0x78, 0x01 };
                    alone.insert(alone.end(), raw.begin(), raw.end());
                    test::append_u32_big_endian(alone, adler);
                    auto decoded = codec::decode_png(test::build_png(size.width, rows, 8, 6, alone),
                                                     UINT64_MAX);
                    ASSERT_TRUE(decoded.has_value()) << decoded.error();
                    auto row_bytes = image.row_bytes();
                    // The rows decoded alone must equal the band's slice of the original samples.
                    EXPECT_TRUE(std::ranges::equal(
                        decoded->samples(),
                        image.samples().subspan(first_row * row_bytes, rows * row_bytes)));
                }
            }
        }
    }
}
