#pragma once

#include "codec/image.h"

#include <cstdint>
#include <span>

namespace codec {

// Decodes a BMP file with a BITMAPCOREHEADER, BITMAPINFOHEADER or one of its longer forms (the
// 52- and 56-byte forms, BITMAPV4HEADER, BITMAPV5HEADER), rows bottom-up or top-down:
// - 1, 4 and 8 bits per pixel through the palette, uncompressed, to 8-bit RGB;
// - 16 and 32 bits per pixel, uncompressed (5-5-5 and B,G,R,x) or with bit-field masks, to 8-bit
//   RGBA when an alpha mask is given and to 8-bit RGB otherwise;
// - 24 bits per pixel, uncompressed, to 8-bit RGB.
// Run-length and embedded JPEG or PNG compression are not supported. Fails with, in this order:
// - "Format error decoding Bmp: {detail}" for a header that is damaged, truncated or of a kind
//   not listed above;
// - memory_limit_text() when the pixel data (checked after the header, before any pixel buffer
//   exists) is larger than the budget;
// - "Format error decoding Bmp: {detail}" for truncated pixel data or a palette index outside the
//   palette.
Result<Image> decode_bmp(std::span<std::uint8_t const> file, std::uint64_t budget);

} // namespace codec
