/*
 * Helpers shared by the codec tests. They fill images with noise, a repeated pattern or ramps;
 * read and write big-endian words; split a PNG into chunks with their CRCs checked; inflate and
 * deflate with zlib; build small PNG files from IHDR fields and IDAT data; and check a decoder's
 * refusal texts. build_png and png_chunks use the same layout of length, type, data and CRC, so a
 * file built by one splits back with the other.
 */
#pragma once

#include "codec/image.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace test {

enum class Content { Random, Flat, Gradient };

// An image whose every sample is set: noise, one colour, or smooth ramps.
inline codec::Image make_image(std::uint32_t width, std::uint32_t height,
                               codec::ColorType color_type, codec::BitDepth bit_depth,
                               Content content, unsigned seed = 1)
{
    // Throws if the image cannot be created.
    auto image = codec::Image::create(width, height, color_type, bit_depth).value();
    auto samples = image.samples();
    // A fixed seed gives the same noise on every run.
    std::mt19937 random(seed);
    auto row_bytes = image.row_bytes();
    for (std::size_t i = 0; i < samples.size(); ++i) {
        switch (content) {
        case Content::Random:
            samples[i] = std::uint8_t(random());
            break;
        case Content::Flat:
            // Sample i is 0x5A, 0x5B or 0x5C, chosen by i mod 3.
            samples[i] = std::uint8_t(0x5A + i % 3);
            break;
        case Content::Gradient:
            // (i % row_bytes) / 3 + 2 * row, wrapped to 8 bits. In RGB each pixel's three samples
            // share the value x + 2y: at row_bytes 903, i = 906 gives 1 + 2 = 3.
            samples[i] = std::uint8_t((i % row_bytes) / 3 + 2 * (i / row_bytes));
            break;
        }
    }
    return image;
}

inline std::span<std::uint8_t const> as_bytes(std::string_view text)
{
    // A view of the same characters, with no copy made.
    return { reinterpret_cast<std::uint8_t const*>(text.data()), text.size() };
}

inline std::vector<std::uint8_t> to_vector(std::span<std::uint8_t const> bytes)
{
    return { bytes.begin(), bytes.end() };
}

inline std::vector<std::uint8_t> samples_of(codec::Image const& image)
{
    return to_vector(image.samples());
}

inline std::uint32_t load_u32_big_endian(std::uint8_t const* in)
{
    return (std::uint32_t(in[0]) << 24) | (std::uint32_t(in[1]) << 16) |
           (std::uint32_t(in[2]) << 8) | in[3];
}

inline void append_u32_big_endian(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(value >> shift));
}

struct Chunk {
    std::string type;
    std::vector<std::uint8_t> data;
    // Stays false until png_chunks compares the stored CRC.
    bool crc_ok = false;
};

// The chunks of a PNG file after its signature, with their CRCs checked.
inline std::vector<Chunk> png_chunks(std::span<std::uint8_t const> png)
{
    std::vector<Chunk> chunks;
    // Each chunk needs at least 12 bytes: the length, the type and the CRC.
    for (std::size_t offset = 8; offset + 12 <= png.size();) {
        auto length = load_u32_big_endian(png.data() + offset);
        // Stops at a chunk that runs past the end, so a cut file yields only the chunks before the
        // cut.
        if (offset + 12 + length > png.size())
            break;
        Chunk chunk;
        chunk.type.assign(reinterpret_cast<char const*>(png.data() + offset + 4), 4);
        chunk.data.assign(png.begin() + offset + 8, png.begin() + offset + 8 + length);
        // The CRC covers the type and data but not the length.
        auto crc = libdeflate_crc32(0, png.data() + offset + 4, 4 + length);
        chunk.crc_ok = crc == load_u32_big_endian(png.data() + offset + 8 + length);
        chunks.push_back(std::move(chunk));
        offset += 12 + length;
    }
    return chunks;
}

// Inflates a zlib stream completely with zlib itself, which checks the Adler-32; nothing when
// zlib refuses it or bytes follow it.
inline std::optional<std::vector<std::uint8_t>> inflate_zlib(std::span<std::uint8_t const> stream,
                                                             int window_bits = 15)
{
    z_stream z {};
    if (inflateInit2(&z, window_bits) != Z_OK)
        return std::nullopt;
    std::vector<std::uint8_t> out;
    std::uint8_t buffer[65536];
    z.next_in = const_cast<std::uint8_t*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
        // With all input used and no progress made, the stream is cut short; the loop ends without
        // reaching a stream end.
        if (status == Z_BUF_ERROR && z.avail_in == 0)
            break;
    }
    auto rest = z.avail_in;
    inflateEnd(&z);
    // Refuses a stream that never ended, and one that has bytes after its end.
    if (status != Z_STREAM_END || rest != 0)
        return std::nullopt;
    return out;
}

// A PNG file from the given IHDR fields and IDAT data, with correct CRCs.
inline std::vector<std::uint8_t> build_png(std::uint32_t width, std::uint32_t height,
                                           std::uint8_t bit_depth, std::uint8_t color_type,
                                           std::span<std::uint8_t const> image_data,
                                           std::vector<Chunk> const& extra_chunks = {})
{
    std::vector<std::uint8_t> png = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    auto add_chunk = [&](std::string_view type, std::span<std::uint8_t const> data) {
        append_u32_big_endian(png, std::uint32_t(data.size()));
        auto start = png.size();
        png.insert(png.end(), type.begin(), type.end());
        png.insert(png.end(), data.begin(), data.end());
        append_u32_big_endian(png, libdeflate_crc32(0, png.data() + start, png.size() - start));
    };
    std::vector<std::uint8_t> header;
    append_u32_big_endian(header, width);
    append_u32_big_endian(header, height);
    // Compression, filter and interlace methods are all 0.
    header.insert(header.end(), { bit_depth, color_type, 0, 0, 0 });
    add_chunk("IHDR", header);
    // Extra chunks go between IHDR and IDAT.
    for (auto const& chunk : extra_chunks)
        add_chunk(chunk.type, chunk.data);
    add_chunk("IDAT", image_data);
    add_chunk("IEND", {});
    return png;
}

// A damaged file and the text its decoder must refuse it with.
struct Refusal {
    char const* name;
    std::vector<std::uint8_t> file;
    char const* error;
};

// Decodes each file without a budget and expects its refusal text.
template <typename Decoder> void expect_refusals(std::span<Refusal const> refusals, Decoder decode)
{
    for (auto const& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        // UINT64_MAX stands for no budget.
        auto image = decode(refusal.file, UINT64_MAX);
        ASSERT_FALSE(image.has_value());
        EXPECT_EQ(image.error(), refusal.error);
    }
}

// zlib-compresses bytes at the default level.
inline std::vector<std::uint8_t> deflate_zlib(std::span<std::uint8_t const> bytes)
{
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<std::uint8_t> out(size);
    compress(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()));
    // compressBound is a worst case, so the vector is trimmed to the size compress reports.
    out.resize(size);
    return out;
}

} // namespace test
