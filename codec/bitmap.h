#pragma once

#include "codec/image.h"

#include <cstdint>
#include <vector>

namespace codec {

// The device-independent bitmap block of a clipboard image: a 124-byte BITMAPV5HEADER (width,
// positive height, 1 plane, 32 bits per pixel, BI_BITFIELDS with the masks 0x00FF0000,
// 0x0000FF00, 0x000000FF and 0xFF000000, image size 4 × width × height, LCS_sRGB,
// LCS_GM_IMAGES, every other field 0), then the pixel rows from the bottom row up, each pixel as
// B, G, R, A with alpha as it stands. The image must be 8-bit RGBA (see to_rgba8). Fails with
// "The image is too large for a bitmap: {width}x{height}" when a side or the pixel size does not
// fit the header's fields, and with memory_limit_text() when memory for the block cannot be had.
Result<std::vector<std::uint8_t>> bitmap_v5_block(ImageView image);

// A BMP file of the same image: the 14-byte BITMAPFILEHEADER ("BM", the file size, the pixel
// offset 138), then exactly the block of bitmap_v5_block. Fails as bitmap_v5_block.
Result<std::vector<std::uint8_t>> bmp_file(ImageView image);

} // namespace codec
