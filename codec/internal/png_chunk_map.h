#pragma once

#include "base/result.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace codec::internal {

// The IHDR chunk's fields.
struct PngHeaderFields {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t bit_depth = 0;
    std::uint8_t color_type = 0;
    std::uint8_t interlace_method = 0;
};

// Reads the signature and the IHDR chunk that must follow it, and checks the header's fields
// against each other. Fails with "Format error decoding Png: {detail}", the detail being "not a
// PNG file", "unexpected end of file", "IHDR: CRC error" or "invalid IHDR".
Result<PngHeaderFields> read_png_header(std::span<std::uint8_t const> file);

// What the pixels of an 8-bit RGB or RGBA file come from, as views of the file.
struct PngChunkMap {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    unsigned channels = 0; // 3 for RGB, 4 for RGBA
    // The colour of an RGB file's tRNS chunk, when its samples fit 8 bits.
    std::optional<std::array<std::uint8_t, 3>> transparent_color;
    std::vector<std::span<std::uint8_t const>> image_data;   // each IDAT chunk's data, in order
    std::optional<std::span<std::uint8_t const>> band_index; // the band index chunk's data
};

// Walks every chunk of the file up to IEND, checking each one's length and CRC, and fills map
// (whose vector keeps its capacity). Only non-interlaced 8-bit RGB and RGBA files are mapped.
// Fails with read_png_header's texts and "Format error decoding Png: {detail}", the detail being
// "not 8-bit RGB or RGBA without interlacing", "unexpected end of file" (also for a chunk longer
// than the rest of the file, or no IEND), "invalid chunk length", "invalid chunk type",
// "{type}: CRC error", "{type}: unhandled critical chunk", "no image data", "IDAT chunks not
// consecutive", or band_index_mismatch_text() for a second band index or one after the image
// data.
Result<> map_png_chunks(std::span<std::uint8_t const> file, PngChunkMap& map);

// "Format error decoding Png: band index does not match the image data"
std::string band_index_mismatch_text();

std::uint32_t load_u32_big_endian(std::uint8_t const* in);

} // namespace codec::internal
