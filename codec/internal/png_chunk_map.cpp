#include "codec/internal/png_chunk_map.h"

#include "codec/internal/decoding.h"
#include "codec/internal/png_chunks.h"
#include "codec/png_encode.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace codec::internal {

namespace {

// One chunk, its data a view of the file.
struct ChunkView {
    std::string_view type;
    std::span<std::uint8_t const> data;
};

} // namespace

static std::string png_error(std::string_view detail)
{
    return decoding_error_text(ImageFormat::Png, detail);
}

static std::string end_of_file_text()
{
    return png_error("unexpected end of file");
}

std::string band_index_mismatch_text()
{
    return png_error("band index does not match the image data");
}

std::uint32_t load_u32_big_endian(std::uint8_t const* in)
{
    return (std::uint32_t(in[0]) << 24) | (std::uint32_t(in[1]) << 16) |
           (std::uint32_t(in[2]) << 8) | std::uint32_t(in[3]);
}

static bool is_chunk_type(std::uint8_t const* type)
{
    return std::all_of(type, type + 4, [](std::uint8_t c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
}

// Reads the chunk at offset, which lies within the file, and moves offset past it.
static Result<ChunkView> read_chunk(std::span<std::uint8_t const> file, std::size_t& offset)
{
    if (file.size() - offset < 12)
        return fail(end_of_file_text());
    auto const* start = file.data() + offset;
    auto length = load_u32_big_endian(start);
    if (length > max_chunk_data)
        return fail(png_error("invalid chunk length"));
    if (file.size() - offset - 12 < length)
        return fail(end_of_file_text());
    if (!is_chunk_type(start + 4))
        return fail(png_error("invalid chunk type"));
    ChunkView chunk { { reinterpret_cast<char const*>(start + 4), 4 }, { start + 8, length } };
    if (libdeflate_crc32(0, start + 4, 4 + std::size_t(length)) !=
        load_u32_big_endian(start + 8 + length))
        return fail(png_error(std::string(chunk.type) + ": CRC error"));
    offset += 12 + std::size_t(length);
    return chunk;
}

// The sample depths each colour type allows.
static bool is_valid_depth(std::uint8_t color_type, std::uint8_t bit_depth)
{
    switch (color_type) {
    case 0: // gray
        return bit_depth == 1 || bit_depth == 2 || bit_depth == 4 || bit_depth == 8 ||
               bit_depth == 16;
    case 3: // palette
        return bit_depth == 1 || bit_depth == 2 || bit_depth == 4 || bit_depth == 8;
    case 2: // RGB
    case 4: // gray and alpha
    case 6: // RGBA
        return bit_depth == 8 || bit_depth == 16;
    }
    return false;
}

Result<PngHeaderFields> read_png_header(std::span<std::uint8_t const> file)
{
    auto signature_bytes = std::min(file.size(), sizeof png_signature);
    if (!std::equal(file.begin(), file.begin() + signature_bytes, std::begin(png_signature)))
        return fail(png_error("not a PNG file"));
    if (file.size() < sizeof png_signature)
        return fail(end_of_file_text());
    std::size_t offset = sizeof png_signature;
    auto chunk = TRY(read_chunk(file, offset));
    if (chunk.type != "IHDR" || chunk.data.size() != 13)
        return fail(png_error("invalid IHDR"));
    auto const* data = chunk.data.data();
    PngHeaderFields header { load_u32_big_endian(data), load_u32_big_endian(data + 4), data[8],
                             data[9], data[12] };
    auto is_valid = header.width != 0 && header.width <= max_chunk_data && header.height != 0 &&
                    header.height <= max_chunk_data &&
                    is_valid_depth(header.color_type, header.bit_depth) &&
                    data[10] == 0 && // deflate
                    data[11] == 0 && // adaptive filtering
                    header.interlace_method <= 1;
    if (!is_valid)
        return fail(png_error("invalid IHDR"));
    return header;
}

// A critical chunk's type starts with a capital letter.
static bool is_critical(std::string_view type)
{
    return type[0] >= 'A' && type[0] <= 'Z';
}

// An RGB file's transparent colour: three 16-bit samples. A sample beyond 8 bits matches no
// pixel, so the colour is then none.
static std::optional<std::array<std::uint8_t, 3>>
transparent_color(std::span<std::uint8_t const> data)
{
    if (data.size() != 6 || data[0] != 0 || data[2] != 0 || data[4] != 0)
        return std::nullopt;
    return std::array<std::uint8_t, 3> { data[1], data[3], data[5] };
}

Result<> map_png_chunks(std::span<std::uint8_t const> file, PngChunkMap& map)
{
    auto header = TRY(read_png_header(file));
    if (header.bit_depth != 8 || (header.color_type != 2 && header.color_type != 6) ||
        header.interlace_method != 0)
        return fail(png_error("not 8-bit RGB or RGBA without interlacing"));
    map.width = header.width;
    map.height = header.height;
    map.channels = header.color_type == 2 ? 3 : 4;
    map.transparent_color.reset();
    map.image_data.clear();
    map.band_index.reset();

    // Past the signature and the header, which read_png_header has checked.
    std::size_t offset = sizeof png_signature + 12 + 13;
    auto seen_transparency = false;
    auto image_data_ended = false;
    for (;;) {
        auto chunk = TRY(read_chunk(file, offset));
        if (chunk.type == "IEND")
            break;
        if (chunk.type == "IDAT") {
            if (image_data_ended)
                return fail(png_error("IDAT chunks not consecutive"));
            map.image_data.push_back(chunk.data);
            continue;
        }
        if (!map.image_data.empty())
            image_data_ended = true;
        if (chunk.type == band_index_chunk) {
            if (map.band_index || !map.image_data.empty())
                return fail(band_index_mismatch_text());
            map.band_index = chunk.data;
        } else if (chunk.type == "tRNS") {
            // Only the first, before the image data, counts; an RGBA file has no use for one.
            if (map.channels == 3 && !seen_transparency && map.image_data.empty())
                map.transparent_color = transparent_color(chunk.data);
            seen_transparency = true;
        } else if (is_critical(chunk.type) && chunk.type != "PLTE") {
            // A palette is only a suggestion for an RGB file; any other critical chunk here
            // changes what the data means.
            return fail(png_error(std::string(chunk.type) + ": unhandled critical chunk"));
        }
    }
    if (map.image_data.empty())
        return fail(png_error("no image data"));
    return {};
}

} // namespace codec::internal
