/*
 * Checks the fast RGBA PNG decoder, read_png_size and decode_png against libpng's own reading of
 * the same files. The files come from three sources: the codec's encoder in its three
 * compressions, libpng writing every row filter, and hand-built or chunk-edited files.
 * expect_decodes_like_libpng is the shared check for files that should decode. banded_damages and
 * stream_damages build damaged files that two tests share: one expects the fast decoder's exact
 * refusal text, and the other expects decode_png to answer as libpng does. Decoders are kept
 * across files, so their scratch is reused between sizes and layouts.
 */
#include "codec/png_fast_decode.h"

#include "codec/png_decode.h"
#include "codec/png_encode.h"

#include "tests/unit/codec/png_test_files.h"
#include "tests/unit/codec/test_images.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <functional>
#include <thread>

using codec::BitDepth;
using codec::ColorType;
using codec::PngCompression;
using codec::PngLayout;
using test::Content;
using Bytes = std::vector<std::uint8_t>;

namespace {

struct Size {
    std::uint32_t width;
    std::uint32_t height;
};

} // namespace

// Used in trace text, for example { 257, 129 } gives "257x129".
static std::string describe(Size size)
{
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}

static char const* compression_name(PngCompression compression)
{
    switch (compression) {
    case PngCompression::Fast:
        return "fast";
    case PngCompression::Small:
        return "small";
    case PngCompression::Banded:
        return "banded";
    }
    // The switch has no default, so a value outside the three enumerators falls through to here.
    return "?";
}

// An RGBA image of smooth ramps with noise in one corner, opaque or with alpha of its own.
static codec::Image make_rgba(Size size, bool opaque)
{
    // Both images have the same size, so one byte offset i addresses the same pixel in each. The
    // noise seed is width + height, so each size gets its own noise and every run gets the same
    // noise.
    auto image = test::make_image(size.width, size.height, ColorType::Rgba, BitDepth::Eight,
                                  Content::Gradient);
    auto noise = test::make_image(size.width, size.height, ColorType::Rgba, BitDepth::Eight,
                                  Content::Random, size.width + size.height);
    auto samples = image.samples();
    for (std::uint32_t y = 0; y < size.height; ++y) {
        for (std::uint32_t x = 0; x < size.width; ++x) {
            // Four bytes per pixel; in a 257-wide image, x = 2, y = 1 gives (257 + 2) * 4 = 1036.
            auto i = (std::size_t(y) * size.width + x) * 4;
            // The top-left third only, for example x < 85 and y < 43 at 257x129; there, noise
            // replaces the three colour bytes.
            if (x < size.width / 3 && y < size.height / 3)
                std::copy_n(noise.samples().data() + i, 3, samples.data() + i);
            // Alpha is set for every pixel. An opaque image is all 255, which the test of encoder
            // output relies on when it expects a Small file of it to hold RGB.
            samples[i + 3] = opaque ? 255 : noise.samples()[i + 3];
        }
    }
    return image;
}

static std::size_t output_size(Size size, unsigned channels)
{
    // Widened before multiplying, so the product does not wrap in 32 bits: 1921x1081x4 is
    // 8,306,404.
    return std::size_t(size.width) * size.height * channels;
}

// Decodes a file as RGBA with each decoder and expects libpng's pixels, decodes it in its stored
// layout and expects the samples of the image it was written from, and expects codec::decode_png
// to give what libpng expands the file to.
static void expect_decodes_like_libpng(std::span<codec::PngRgbaDecoder> decoders, Bytes const& file,
                                       codec::Image const& stored)
{
    Size size { stored.width(), stored.height() };
    // The header is read on its own first, and it must agree with the image the file was written
    // from.
    auto size_read = codec::read_png_size(file);
    ASSERT_TRUE(size_read.has_value()) << size_read.error();
    EXPECT_EQ(size_read->width, size.width);
    EXPECT_EQ(size_read->height, size.height);

    auto rgba = test::libpng_pixels(file, test::LibpngReading::Rgba);
    ASSERT_TRUE(rgba.has_value());
    for (auto& decoder : decoders) {
        SCOPED_TRACE("decoded on " + std::to_string(decoder.threads()) + " threads");
        // Sized to exactly width * height * 4; the decoder refuses an output of any other size.
        Bytes out(output_size(size, 4));
        auto decoded = decoder.decode(file, out);
        ASSERT_TRUE(decoded.has_value()) << decoded.error();
        EXPECT_TRUE(out == *rgba);

        // Three bytes per pixel when the file holds RGB and four when it holds RGBA, because the
        // size comes from the image that was stored.
        Bytes stored_out(stored.samples().size());
        decoded = decoder.decode(file, stored_out, { PngLayout::Stored });
        ASSERT_TRUE(decoded.has_value()) << decoded.error();
        EXPECT_TRUE(std::ranges::equal(stored_out, stored.samples()));
    }

    auto expanded = test::libpng_pixels(file, test::LibpngReading::Expanded);
    ASSERT_TRUE(expanded.has_value());
    // UINT64_MAX as the budget, so no memory limit applies here.
    auto image = codec::decode_png(file, UINT64_MAX);
    ASSERT_TRUE(image.has_value()) << image.error();
    EXPECT_EQ(image->color_type(),
              expanded->size() == output_size(size, 3) ? ColorType::Rgb : ColorType::Rgba);
    EXPECT_TRUE(test::samples_of(*image) == *expanded);
}

// An opaque RGBA image as its colours alone, as a file written small holds it.
static codec::Image rgb_of(codec::Image const& rgba)
{
    auto rgb =
        codec::Image::create(rgba.width(), rgba.height(), ColorType::Rgb, BitDepth::Eight).value();
    // Keeps bytes 0 to 2 of every 4; pixel 2, for example, copies source bytes 8 to 10 into 6 to
    // 8.
    for (std::size_t i = 0, pixels = std::size_t(rgba.width()) * rgba.height(); i < pixels; ++i)
        std::copy_n(rgba.samples().data() + 4 * i, 3, rgb.samples().data() + 3 * i);
    return rgb;
}

TEST(PngRgbaDecoder, DecodesEncoderOutputLikeLibpng)
{
    // A single pixel, strips one pixel thin in each direction, odd sizes, and one larger than
    // 1920x1080.
    constexpr Size sizes[] = { { 1, 1 }, { 3, 1000 }, { 1000, 3 }, { 257, 129 }, { 1921, 1081 } };
    constexpr PngCompression compressions[] = { PngCompression::Fast, PngCompression::Small,
                                                PngCompression::Banded };
    // Decoders kept from file to file, so that their scratch serves other sizes and layouts.
    codec::PngRgbaDecoder decoders[] = { codec::PngRgbaDecoder(1), codec::PngRgbaDecoder(3),
                                         codec::PngRgbaDecoder(8) };
    for (auto size : sizes) {
        for (auto opaque : { true, false }) {
            auto image = make_rgba(size, opaque);
            for (auto compression : compressions) {
                // The encoder's threads set the band count of a banded file: 4, 8 and 31 bands
                // for the largest size, one for the others.
                for (auto encoder_threads : { 1u, 2u, 8u }) {
                    // Only Banded runs with all three thread counts; Fast and Small run once, with
                    // 8 threads.
                    if (compression != PngCompression::Banded && encoder_threads != 8)
                        continue;
                    SCOPED_TRACE(describe(size) + (opaque ? " opaque " : " translucent ") +
                                 compression_name(compression) + " written on " +
                                 std::to_string(encoder_threads) + " threads");
                    codec::PngEncoder encoder(encoder_threads, compression);
                    Bytes file;
                    ASSERT_TRUE(encoder.encode(image.view(), file).has_value());
                    std::optional<codec::Image> rgb;
                    // An opaque image written Small is stored as RGB, so its stored layout is
                    // compared with the colours alone.
                    if (opaque && compression == PngCompression::Small)
                        rgb = rgb_of(image);
                    expect_decodes_like_libpng(decoders, file, rgb ? *rgb : image);
                    Bytes out(output_size(size, 4));
                    ASSERT_TRUE(decoders[0].decode(file, out).has_value());
                    // Whatever the stored layout, RGBA output must give back the source image byte
                    // for byte, opaque or not.
                    EXPECT_TRUE(std::ranges::equal(out, image.samples()));
                }
            }
        }
    }
}

// The filter type bytes of a file's rows.
static std::vector<int> filter_types(Bytes const& file, std::size_t row_bytes)
{
    Bytes stream;
    // libpng splits the stream across IDAT chunks, so their data is joined back into one zlib
    // stream.
    for (auto const& chunk : test::png_chunks(file)) {
        if (chunk.type == "IDAT")
            stream.insert(stream.end(), chunk.data.begin(), chunk.data.end());
    }
    auto filtered = test::inflate_zlib(stream);
    std::vector<int> types;
    // Each row is one filter byte followed by row_bytes of samples; at RGB width 301 the filter
    // bytes sit at 0, 904, 1808 and so on. A stream that fails to inflate gives no types.
    for (std::size_t i = 0; filtered && i < filtered->size(); i += row_bytes + 1)
        types.push_back((*filtered)[i]);
    return types;
}

TEST(PngRgbaDecoder, DecodesEveryFilterOfAFileLibpngWrote)
{
    struct Case {
        char const* name;
        ColorType color_type;
        Size size;
        std::optional<png_color_16> transparent;
        std::size_t chunk_size;
    };
    // The gradient's pixels are gray, v = x + 2y, so the transparent colour is that of some.
    Case const cases[] = {
        { "rgba", ColorType::Rgba, { 257, 129 }, std::nullopt, 8192 },
        { "rgb", ColorType::Rgb, { 301, 97 }, std::nullopt, 1 << 20 },
        { "rgb, one IDAT a few bytes", ColorType::Rgb, { 40, 30 }, std::nullopt, 7 },
        { "rgb with a transparent colour",
          ColorType::Rgb,
          { 120, 61 },
          png_color_16 { 0, 10, 10, 10, 0 },
          8192 },
    };
    codec::PngRgbaDecoder decoders[] = { codec::PngRgbaDecoder(4) };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = test::make_image(c.size.width, c.size.height, c.color_type, BitDepth::Eight,
                                      Content::Gradient);
        auto file = test::libpng_file(image, c.transparent, c.chunk_size);
        auto types = filter_types(file, image.row_bytes());
        // Exactly one filter byte per row.
        ASSERT_EQ(types.size(), c.size.height);
        for (int type = 0; type <= 4; ++type)
            EXPECT_NE(std::ranges::count(types, type), 0) << "filter " << type;
        expect_decodes_like_libpng(decoders, file, image);

        // Only the case with a transparent colour goes on to count alpha.
        if (!c.transparent)
            continue;
        // Some pixels have the transparent colour, and only those lose their alpha.
        Bytes out(output_size(c.size, 4));
        ASSERT_TRUE(decoders[0].decode(file, out).has_value());
        std::size_t transparent = 0;
        // Alpha is every fourth byte, starting at 3. At 120x61 the pixels with x + 2y = 10 are
        // (10,0), (8,1), and so on down to (0,5): six pixels, which is more than none and fewer
        // than all.
        for (std::size_t i = 3; i < out.size(); i += 4)
            transparent += out[i] == 0;
        EXPECT_GT(transparent, 0u);
        EXPECT_LT(transparent, out.size() / 4);
    }
}

// Raw deflate data of bytes that ends with an empty stored block, not final: a band's data.
static Bytes deflate_band(Bytes const& bytes)
{
    z_stream z {};
    // Negative window bits make raw deflate, with no zlib header or Adler-32 trailer.
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // The extra 16 bytes leave room for the marker that the sync flush appends.
    Bytes out(deflateBound(&z, uLong(bytes.size())) + 16);
    z.next_in = const_cast<std::uint8_t*>(bytes.data());
    z.avail_in = uInt(bytes.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    // A sync flush ends the output on an empty stored block without setting the final bit, so
    // bands can be placed one after another.
    deflate(&z, Z_SYNC_FLUSH);
    // Trims the buffer to the bytes deflate wrote.
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

namespace {

// Kept leaves the band index and the stream's Adler-32 stale after an edit; Updated recomputes
// both.
enum class BandIndex { Kept, Updated };

} // namespace

// The banded file with band 1's filtered rows edited and deflated again as a band, the band
// index and the stream's Adler-32 kept as they were or updated to match the edit.
static Bytes with_band_rewritten(Bytes const& banded, std::function<void(Bytes&)> const& edit,
                                 BandIndex band_index)
{
    auto chunks = test::png_chunks(banded);
    auto& index = chunks[1].data;
    // chunks[0] is IHDR, chunks[1] is the band index, and band 1's IDAT follows band 0's at
    // chunks[3].
    auto& band = chunks[3].data;
    Bytes whole = band;
    // A band never ends its deflate stream, and inflate_zlib returns nothing without a stream end,
    // so these bytes are appended to close it.
    whole.insert(whole.end(), { 0x03, 0x00 });
    auto filtered = test::inflate_zlib(whole, -15).value();
    edit(filtered);
    band = deflate_band(filtered);
    // Returns with the index unchanged, so the band's rows no longer match its checksum.
    if (band_index == BandIndex::Kept)
        return test::assemble(chunks);

    // The index holds the row count per band, then one Adler-32 per band; band 1's starts at byte
    // 8. The Adler-32 seed is 1.
    test::store_u32_big_endian(index.data() + 8,
                               libdeflate_adler32(1, filtered.data(), filtered.size()));
    auto band_rows = test::load_u32_big_endian(index.data());
    auto height = test::load_u32_big_endian(chunks[0].data.data() + 4);
    // Band 1 is full, so this gives filtered bytes per row; at 1000x300 RGBA with 75-row bands,
    // 300075 / 75 = 4001.
    auto row_bytes = filtered.size() / band_rows;
    // Starts from band 0's checksum and chains the others onto it.
    auto adler = test::load_u32_big_endian(index.data() + 4);
    for (std::size_t i = 1; i < index.size() / 4 - 1; ++i) {
        // The last band may be shorter than band_rows; at 300 rows in bands of 75, every band has
        // 75.
        auto rows = std::min<std::size_t>(band_rows, height - i * band_rows);
        // adler32_combine appends a band's checksum over that band's filtered byte count, which
        // builds the whole stream's Adler-32.
        adler = std::uint32_t(adler32_combine(adler,
                                              test::load_u32_big_endian(index.data() + 4 * (i + 1)),
                                              z_off_t(rows * row_bytes)));
    }
    // The first four bytes of the chunk before IEND hold the stream's Adler-32.
    test::store_u32_big_endian(chunks[chunks.size() - 2].data.data(), adler);
    return test::assemble(chunks);
}

namespace {

// A damaged file, what the decoder refuses it with, and what codec::decode_png makes of it: the
// text libpng gives, or, when that is empty, the pixels libpng reads.
struct Damage {
    std::string name;
    Bytes file;
    // The fast decoder's refusal text.
    std::string error;
    // Empty means decode_png is expected to succeed with libpng's pixels.
    std::string libpng_error;
};

} // namespace

static Damage damage(std::string name, Bytes file, std::string_view error,
                     std::string_view libpng_error)
{
    std::string prefix = "Format error decoding Png: ";
    // Both texts get the decoder's prefix, but an empty libpng text stays empty so that it still
    // means success.
    return { std::move(name), std::move(file), prefix + std::string(error),
             libpng_error.empty() ? "" : prefix + std::string(libpng_error) };
}

// The file with one byte of a chunk's data changed, the CRC made to match.
static Bytes with_chunk_byte_flipped(std::vector<test::Chunk> chunks, std::size_t chunk,
                                     std::size_t at, std::uint8_t flip)
{
    // chunks is taken by value, so each call edits its own copy; assemble then writes a CRC that
    // matches the flipped byte.
    chunks[chunk].data[at] ^= flip;
    return test::assemble(chunks);
}

// Damage to a file of four bands of 75 rows.
static std::vector<Damage> banded_damages(codec::Image const& image)
{
    Bytes banded;
    // 8 encoder threads on this 1000x300 image give four bands.
    EXPECT_TRUE(codec::PngEncoder(8, PngCompression::Banded).encode(image.view(), banded));
    auto chunks = test::png_chunks(banded);
    EXPECT_EQ(chunks.size(), 2u + 4 + 2);
    auto mismatch = "band index does not match the image data";
    std::vector<Damage> damages;
    // The byte is flipped in the middle of band 1 and the CRC is recomputed, so only inflating can
    // notice.
    damages.push_back(damage("a flipped byte in a band's deflate data",
                             with_chunk_byte_flipped(chunks, 3, chunks[3].data.size() / 2, 0x55),
                             "damaged image data", "bad adaptive filter value"));
    auto bad_crc = banded;
    // Adding 8 skips the length and type, so byte 100 of the data changes under a CRC that is left
    // as it was.
    bad_crc[test::chunk_offset(banded, 3) + 8 + 100] ^= 0x55;
    damages.push_back(damage("a flipped byte under the chunk's CRC", bad_crc, "IDAT: CRC error",
                             "IDAT: CRC error"));
    damages.push_back(damage("a band whose rows do not match its Adler-32",
                             with_band_rewritten(
                                 banded, [](Bytes& rows) { rows[1000] ^= 1; }, BandIndex::Kept),
                             "incorrect data check", ""));
    // Filter type 2 (Up) on band 1's first row needs band 0's last row. The index is updated to
    // match, yet the decoder still refuses the file.
    damages.push_back(damage("a band that needs the row above",
                             with_band_rewritten(
                                 banded, [](Bytes& rows) { rows[0] = 2; }, BandIndex::Updated),
                             mismatch, ""));
    damages.push_back(damage("a wrong Adler-32 in the band index",
                             with_chunk_byte_flipped(chunks, 1, 11, 1), mismatch, ""));
    auto index = chunks;
    // 100 rows per band makes three bands of 300 rows, against four checksums.
    test::store_u32_big_endian(index[1].data.data(), 100);
    damages.push_back(
        damage("a band index with too few bands", test::assemble(index), mismatch, ""));
    index = chunks;
    // Drops the last word of the index, which is the last band's Adler-32.
    index[1].data.resize(index[1].data.size() - 4);
    damages.push_back(
        damage("a band index without its last band", test::assemble(index), mismatch, ""));
    damages.push_back(damage("a wrong Adler-32 of the stream",
                             with_chunk_byte_flipped(chunks, chunks.size() - 2, 3, 1), mismatch,
                             ""));
    auto truncated = banded;
    // Cuts the file 20 bytes into the chunk at index 4.
    truncated.resize(test::chunk_offset(banded, 4) + 20);
    damages.push_back(
        damage("a file cut short", truncated, "unexpected end of file", "unexpected end of file"));
    auto past_end = banded;
    // This length stays within PNG's limit of 2^31 - 1 but runs past the end of the file.
    test::store_u32_big_endian(past_end.data() + test::chunk_offset(banded, 4), 0x7FFFFF00);
    damages.push_back(damage("an IDAT length past the end", past_end, "unexpected end of file",
                             "IDAT: invalid stored block lengths"));
    auto beyond_limit = banded;
    // 0x80000000 is one past PNG's largest chunk length, 2^31 - 1.
    test::store_u32_big_endian(beyond_limit.data() + test::chunk_offset(banded, 4), 0x80000000);
    damages.push_back(damage("an IDAT length beyond the limit", beyond_limit,
                             "invalid chunk length", "PNG unsigned integer out of range"));
    auto no_end = banded;
    // Cuts at the last chunk's offset, so the file loses only IEND.
    no_end.resize(test::chunk_offset(banded, chunks.size() - 1));
    damages.push_back(damage("no IEND", no_end, "unexpected end of file", ""));
    return damages;
}

// Damage to files of one zlib stream.
static std::vector<Damage> stream_damages(codec::Image const& image)
{
    Bytes fast;
    EXPECT_TRUE(codec::PngEncoder(8, PngCompression::Fast).encode(image.view(), fast));
    auto chunks = test::png_chunks(fast);
    // A Fast file holds its whole zlib stream, Adler-32 trailer included, in chunks[1].
    auto const& data = chunks[1].data;
    auto short_stream = chunks;
    // Drops the last two bytes, which belong to the Adler-32 trailer.
    short_stream[1].data.resize(data.size() - 2);
    // A 1x2 RGB image is two rows, each one filter byte and three samples. 5 is past the last
    // filter type, 4.
    Bytes bad_filter = { 5, 1, 2, 3, 0, 4, 5, 6 };
    // Two valid rows, which a header of height 3 finds too few.
    Bytes two_rows = { 0, 1, 2, 3, 0, 4, 5, 6 };
    return {
        damage("a flipped byte in a single stream", with_chunk_byte_flipped(chunks, 1, 5000, 0x55),
               "damaged image data", "bad adaptive filter value"),
        damage("a wrong Adler-32 of a single stream",
               with_chunk_byte_flipped(chunks, 1, data.size() - 1, 1), "incorrect data check",
               "IDAT: incorrect data check"),
        damage("a single stream without its Adler-32", test::assemble(short_stream),
               "damaged image data", "Not enough image data"),
        damage("an unknown filter", test::build_png(1, 2, 8, 2, test::deflate_zlib(bad_filter)),
               "bad filter type", "bad adaptive filter value"),
        damage("too few rows", test::build_png(1, 3, 8, 2, test::deflate_zlib(two_rows)),
               "damaged image data", "Not enough image data"),
        damage("an unknown critical chunk",
               test::build_png(1, 2, 8, 2, test::deflate_zlib(two_rows), { { "ABCD", { 1 } } }),
               "ABCD: unhandled critical chunk", "ABCD: unhandled critical chunk"),
    };
}

static std::vector<Damage> damaged_files()
{
    // A translucent image, so the files keep alpha. The banded file of this image has four bands,
    // which banded_damages counts on.
    auto image = make_rgba({ 1000, 300 }, false);
    auto damages = banded_damages(image);
    for (auto& damage : stream_damages(image))
        damages.push_back(std::move(damage));
    return damages;
}

TEST(PngRgbaDecoder, RefusesDamagedFiles)
{
    codec::PngRgbaDecoder decoder(8);
    for (auto const& damage : damaged_files()) {
        SCOPED_TRACE(damage.name);
        // The output is sized from the header, so every refusal below comes from the damage and
        // not from the output size.
        auto size = codec::read_png_size(damage.file);
        ASSERT_TRUE(size.has_value()) << size.error();
        Bytes out(output_size({ size->width, size->height }, 4));
        auto decoded = decoder.decode(damage.file, out);
        ASSERT_FALSE(decoded.has_value());
        EXPECT_EQ(decoded.error(), damage.error);
    }
}

// decode_png answers a damaged file as libpng alone does: with its text, or with the pixels it
// reads, which may differ from the image before the damage.
TEST(PngDecode, AnswersDamagedFilesAsLibpngDoes)
{
    for (auto const& damage : damaged_files()) {
        SCOPED_TRACE(damage.name);
        auto image = codec::decode_png(damage.file, UINT64_MAX);
        // A libpng text means decode_png must fail with exactly that text; otherwise it must match
        // the pixels libpng reads, damage and all.
        if (!damage.libpng_error.empty()) {
            ASSERT_FALSE(image.has_value());
            EXPECT_EQ(image.error(), damage.libpng_error);
            continue;
        }
        ASSERT_TRUE(image.has_value()) << image.error();
        auto pixels = test::libpng_pixels(damage.file, test::LibpngReading::Expanded);
        ASSERT_TRUE(pixels.has_value());
        EXPECT_TRUE(test::samples_of(*image) == *pixels);
    }
}

TEST(PngFastDecode, ReadsTheSizeOfAnyPngFile)
{
    auto rows = test::deflate_zlib(Bytes { 0, 1, 2, 3, 0, 4, 5, 6 });
    auto rgb = test::build_png(1, 2, 8, 2, rows);
    struct Case {
        char const* name;
        Bytes file;
        Size size;
    };
    Case const cases[] = {
        { "rgb", rgb, { 1, 2 } },
        { "16-bit gray", test::build_png(70000, 3, 16, 0, rows), { 70000, 3 } },
        { "palette", test::build_png(5, 0x7FFFFFFF, 4, 3, rows), { 5, 0x7FFFFFFF } },
        { "interlaced", test::with_header_byte(rgb, 12, 1), { 1, 2 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto size = codec::read_png_size(c.file);
        ASSERT_TRUE(size.has_value()) << size.error();
        EXPECT_EQ(size->width, c.size.width);
        EXPECT_EQ(size->height, c.size.height);
    }

    auto bad_crc = rgb;
    // 8 signature bytes, plus the length and type, plus 13 bytes of IHDR data, lands on the first
    // byte of IHDR's CRC.
    bad_crc[8 + 8 + 13] ^= 1;
    test::Refusal const refusals[] = {
        { "a JPEG file",
          { 0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0 },
          "Format error decoding Png: not a PNG file" },
        { "half a signature", Bytes(rgb.begin(), rgb.begin() + 4),
          "Format error decoding Png: unexpected end of file" },
        { "half a header", Bytes(rgb.begin(), rgb.begin() + 20),
          "Format error decoding Png: unexpected end of file" },
        { "header CRC", bad_crc, "Format error decoding Png: IHDR: CRC error" },
        { "zero width", test::build_png(0, 2, 8, 2, rows),
          "Format error decoding Png: invalid IHDR" },
        { "height beyond 2^31 - 1", test::build_png(1, 0x80000000, 8, 2, rows),
          "Format error decoding Png: invalid IHDR" },
        { "bad depth", test::build_png(1, 2, 4, 2, rows),
          "Format error decoding Png: invalid IHDR" },
        { "unknown filter method", test::with_header_byte(rgb, 11, 1),
          "Format error decoding Png: invalid IHDR" },
        { "data before the header",
          test::assemble({ { "tEXt", { 'a', 0, 'b' } }, test::png_chunks(rgb)[0] }),
          "Format error decoding Png: invalid IHDR" },
    };
    test::expect_refusals(refusals, [](Bytes const& file, std::uint64_t) {
        auto size = codec::read_png_size(file);
        // Wraps read_png_size in the Result form that expect_refusals compares; the budget is
        // unused.
        return size ? Result<>() : Result<>(fail(size.error()));
    });
}

TEST(PngRgbaDecoder, RefusesFilesItDoesNotRead)
{
    auto rows = test::deflate_zlib(Bytes { 0, 1, 2, 3, 0, 4, 5, 6 });
    auto rgb = test::build_png(1, 2, 8, 2, rows);
    test::Chunk const palette { "PLTE", { 1, 2, 3 } };
    struct Case {
        char const* name;
        Bytes file;
        std::size_t out_size;
        char const* error;
    };
    char const* const unsupported = "Format error decoding Png: not 8-bit RGB or RGBA without "
                                    "interlacing";
    Case const cases[] = {
        { "palette", test::build_png(1, 2, 8, 3, rows, { palette }), 8, unsupported },
        { "gray", test::build_png(1, 2, 8, 0, rows), 8, unsupported },
        { "gray and alpha", test::build_png(1, 2, 8, 4, rows), 8, unsupported },
        { "16-bit rgb", test::build_png(1, 2, 16, 2, rows), 8, unsupported },
        { "interlaced", test::with_header_byte(rgb, 12, 1), 8, unsupported },
        { "an output too small", rgb, 7,
          "Format error decoding Png: image of 1x2 does not fit an output of 7 bytes" },
        { "an output too large", rgb, 9,
          "Format error decoding Png: image of 1x2 does not fit an output of 9 bytes" },
        { "the largest size", test::build_png(0x7FFFFFFF, 0x7FFFFFFF, 8, 6, rows), 16,
          "Format error decoding Png: image of 2147483647x2147483647 does not fit an output of "
          "16 bytes" },
    };
    codec::PngRgbaDecoder decoder(2);
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out(c.out_size);
        auto decoded = decoder.decode(c.file, out);
        ASSERT_FALSE(decoded.has_value());
        EXPECT_EQ(decoded.error(), c.error);
    }
    Bytes rgb_out(6);
    ASSERT_TRUE(decoder.decode(rgb, rgb_out, { PngLayout::Stored }).has_value());
    // The stored layout gives the RGB samples without the filter bytes.
    EXPECT_EQ(rgb_out, (Bytes { 1, 2, 3, 4, 5, 6 }));
    Bytes rgba_out(8);
    ASSERT_TRUE(decoder.decode(rgb, rgba_out).has_value());
    // Expanded to RGBA, each pixel gains an alpha of 255.
    EXPECT_EQ(rgba_out, (Bytes { 1, 2, 3, 255, 4, 5, 6, 255 }));
}

// A limit below what a decode needs refuses it before any inflating; decode_png, whose budget
// leaves no room beyond the pixels, then decodes with libpng's few rows of memory.
TEST(PngRgbaDecoder, KeepsItsScratchWithinTheLimit)
{
    auto image = make_rgba({ 1000, 300 }, true);
    codec::PngRgbaDecoder decoder(4);
    for (auto compression : { PngCompression::Fast, PngCompression::Banded }) {
        SCOPED_TRACE(compression_name(compression));
        auto file = codec::encode_png(image.view(), compression).value();
        Bytes out(image.samples().size());
        // Both limits are below the decoder's needs, so both are refused with the same text.
        for (std::uint64_t limit : { 0, 100'000 }) {
            auto decoded = decoder.decode(file, out, { PngLayout::Rgba, limit });
            ASSERT_FALSE(decoded.has_value());
            EXPECT_EQ(decoded.error(), "Memory limit exceeded");
        }
        ASSERT_TRUE(decoder.decode(file, out, { PngLayout::Rgba, 2'000'000 }).has_value());
        EXPECT_TRUE(std::ranges::equal(out, image.samples()));

        // The budget is exactly the pixel bytes, 1000 * 300 * 4 = 1,200,000.
        auto decoded = codec::decode_png(file, image.samples().size());
        ASSERT_TRUE(decoded.has_value()) << decoded.error();
        EXPECT_TRUE(std::ranges::equal(decoded->samples(), image.samples()));
    }
}

TEST(PngRgbaDecoder, UsesOneThreadPerHardwareThreadByDefault)
{
    codec::PngRgbaDecoder decoder;
    // hardware_concurrency may report 0, so at least one thread is expected.
    EXPECT_EQ(decoder.threads(), std::max(1u, std::thread::hardware_concurrency()));
}
