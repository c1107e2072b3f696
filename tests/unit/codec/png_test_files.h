#pragma once

// PNG files that libpng writes and reads, and chunk-level edits of files, for decoder tests.

#include "codec/image.h"

#include "tests/unit/codec/test_images.h"

#include <png.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace test {

using Bytes = std::vector<std::uint8_t>;

// What libpng reads a file as.
enum class LibpngReading {
    Rgba,
    Expanded, // RGB, or RGBA for a file with alpha or a transparent colour
};

// libpng's own reading of a file through its simplified interface. Nothing when libpng refuses
// the file.
inline std::optional<Bytes> libpng_pixels(std::span<std::uint8_t const> file, LibpngReading reading)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return std::nullopt;
    auto has_alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format =
        reading == LibpngReading::Expanded && !has_alpha ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
    Bytes pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return pixels;
}

inline void append_to(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// The filter of each row in a file that libpng writes: libpng's own choice among all of them,
// then every fixed one in turn.
inline int row_filters(std::uint32_t y)
{
    constexpr int filters[] = { PNG_ALL_FILTERS, PNG_FILTER_NONE, PNG_FILTER_SUB,
                                PNG_FILTER_UP,   PNG_FILTER_AVG,  PNG_FILTER_PAETH };
    return filters[y % std::size(filters)];
}

// A file written by libpng itself, its IDAT chunks of chunk_size bytes each.
inline Bytes libpng_file(codec::Image const& image, std::optional<png_color_16> transparent,
                         std::size_t chunk_size)
{
    Bytes out;
    auto* png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    auto* info = png_create_info_struct(png);
    png_set_write_fn(png, &out, append_to, nullptr);
    png_set_IHDR(png, info, image.width(), image.height(), 8,
                 image.color_type() == codec::ColorType::Rgb ? PNG_COLOR_TYPE_RGB
                                                             : PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (transparent)
        png_set_tRNS(png, info, nullptr, 0, &*transparent);
    // All filters for the first row, so that libpng makes the buffers that the others need.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_set_compression_buffer_size(png, chunk_size);
    png_write_info(png, info);
    for (std::uint32_t y = 0; y < image.height(); ++y) {
        if (y > 0)
            png_set_filter(png, PNG_FILTER_TYPE_BASE, row_filters(y));
        png_write_row(png, image.samples().data() + y * image.row_bytes());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A PNG file from chunks, with their lengths and CRCs.
inline Bytes assemble(std::vector<Chunk> const& chunks)
{
    Bytes png = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    for (auto const& chunk : chunks) {
        append_u32_big_endian(png, std::uint32_t(chunk.data.size()));
        auto start = png.size();
        png.insert(png.end(), chunk.type.begin(), chunk.type.end());
        png.insert(png.end(), chunk.data.begin(), chunk.data.end());
        append_u32_big_endian(png, libdeflate_crc32(0, png.data() + start, png.size() - start));
    }
    return png;
}

// The offset of the n-th chunk (after the signature) in a file.
inline std::size_t chunk_offset(Bytes const& file, std::size_t n)
{
    std::size_t offset = 8;
    for (std::size_t i = 0; i < n; ++i)
        offset += 12 + load_u32_big_endian(file.data() + offset);
    return offset;
}

inline void store_u32_big_endian(std::uint8_t* out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = std::uint8_t(value >> (24 - 8 * i));
}

// The file with one byte of its IHDR data changed, the CRC made to match.
inline Bytes with_header_byte(Bytes const& file, std::size_t at, std::uint8_t value)
{
    auto chunks = png_chunks(file);
    chunks[0].data[at] = value;
    return assemble(chunks);
}

} // namespace test
