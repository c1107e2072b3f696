/*
 * Turns an 8-bit RGBA image into a Windows BITMAPV5 block (the 124-byte header and the pixels) or
 * into a whole BMP file that starts with the 14-byte file header. build_block checks the image,
 * sizes one buffer for the prefix, header and pixels, and fills in the header and pixels; bmp_file
 * then writes its own header into the prefix. For a 2x1 image the pixels take 8 bytes, the block
 * 132 and the file 146.
 */
#include "codec/bitmap.h"

#include "base/verify.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace codec {

static constexpr std::size_t file_header_size = 14;
static constexpr std::size_t v5_header_size = 124;

static std::string too_large_text(ImageView const& image)
{
    return "The image is too large for a bitmap: " + std::to_string(image.width) + "x" +
           std::to_string(image.height);
}

// Every field is written little-endian, lowest byte first.
static void store_u16(std::uint8_t* out, std::uint16_t value)
{
    out[0] = std::uint8_t(value);
    out[1] = std::uint8_t(value >> 8);
}

static void store_u32(std::uint8_t* out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = std::uint8_t(value >> (8 * i));
}

static void write_v5_header(std::uint8_t* out, ImageView const& image, std::uint32_t pixel_bytes)
{
    std::fill(out, out + v5_header_size, 0);
    store_u32(out, v5_header_size);
    store_u32(out + 4, image.width);
    store_u32(out + 8, image.height); // Positive: the rows are stored bottom-up.
    store_u16(out + 12, 1);
    store_u16(out + 14, 32);
    store_u32(out + 16, 3); // BI_BITFIELDS
    store_u32(out + 20, pixel_bytes);
    // Bit masks for red, green, blue and alpha within a little-endian 32-bit pixel, which match
    // the B, G, R, A byte order that write_bottom_up_bgra writes.
    store_u32(out + 40, 0x00FF0000);
    store_u32(out + 44, 0x0000FF00);
    store_u32(out + 48, 0x000000FF);
    store_u32(out + 52, 0xFF000000);
    store_u32(out + 56, 0x73524742); // LCS_sRGB
    store_u32(out + 108, 4);         // LCS_GM_IMAGES
}

static void write_bottom_up_bgra(std::uint8_t* out, ImageView const& image)
{
    auto row_bytes = image.row_bytes();
    for (std::uint32_t stored = 0; stored < image.height; ++stored) {
        // The first stored row is the image's bottom row: with height 3, stored row 0 reads source
        // row 2.
        auto const* in = image.samples.data() + std::size_t(image.height - 1 - stored) * row_bytes;
        for (std::size_t x = 0; x < row_bytes; x += 4, out += 4) {
            out[0] = in[x + 2];
            out[1] = in[x + 1];
            out[2] = in[x];
            out[3] = in[x + 3];
        }
    }
}

// Writes the header and pixels after prefix_size bytes left for the caller.
static Result<std::vector<std::uint8_t>> build_block(ImageView const& image,
                                                     std::size_t prefix_size)
{
    VERIFY(image.color_type == ColorType::Rgba && image.bit_depth == BitDepth::Eight);
    VERIFY(image.samples.size() ==
           pixel_data_size(image.width, image.height, image.color_type, image.bit_depth));
    // The product is computed in 64 bits so that it cannot wrap (65536x65536x4 is 2^34, beyond 32
    // bits), and the limit keeps the file size that bmp_file writes within its 32-bit field.
    auto pixel_bytes = std::uint64_t(image.width) * image.height * 4;
    if (image.width > INT32_MAX || image.height > INT32_MAX ||
        pixel_bytes > UINT32_MAX - file_header_size - v5_header_size)
        return fail(too_large_text(image));

    std::vector<std::uint8_t> block;
    try {
        block.resize(prefix_size + v5_header_size + pixel_bytes);
    } catch (std::bad_alloc const&) {
        return fail(memory_limit_text());
    }
    write_v5_header(block.data() + prefix_size, image, std::uint32_t(pixel_bytes));
    write_bottom_up_bgra(block.data() + prefix_size + v5_header_size, image);
    return block;
}

Result<std::vector<std::uint8_t>> bitmap_v5_block(ImageView image)
{
    return build_block(image, 0);
}

Result<std::vector<std::uint8_t>> bmp_file(ImageView image)
{
    auto file = TRY(build_block(image, file_header_size));
    file[0] = 'B';
    file[1] = 'M';
    store_u32(file.data() + 2, std::uint32_t(file.size()));
    // The pixels start right after both headers, at offset 138.
    store_u32(file.data() + 10, file_header_size + v5_header_size);
    return file;
}

} // namespace codec
