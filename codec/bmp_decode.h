#pragma once

#include "codec/image.h"

#include <cstdint>
#include <span>

namespace codec {

// Decodes a BMP file with a BITMAPCOREHEADER, BITMAPINFOHEADER or one of its longer forms (the
// 52- and 56-byte forms, BITMAPV4HEADER, BITMAPV5HEADER), rows bottom-up or top-down:
// - 1, 4 and 8 bits per pixel through the palette, uncompressed, to 8-bit RGB;
// - 8 and 4 bits per pixel run-length compressed (RLE8, RLE4; bottom-up only) through the
//   palette to 8-bit RGB; pixels that the runs skip take the palette's first colour. The runs
//   end at the image's stored size when one is given, else at the end of the file. The whole
//   stream is checked before the image's memory is taken, so a damaged one costs no more than
//   its own bytes;
// - 16 and 32 bits per pixel, uncompressed (5-5-5 and B,G,R,x) or with bit-field masks, to 8-bit
//   RGBA when an alpha mask is given and to 8-bit RGB otherwise;
// - 24 bits per pixel, uncompressed, to 8-bit RGB.
// Embedded JPEG or PNG compression is not supported. Fails with, in this order:
// - "Format error decoding Bmp: {detail}" for a header that is damaged, truncated or of a kind
//   not listed above;
// - memory_limit_text() when the pixel data (checked after the header, before any pixel buffer
//   exists) is larger than the budget;
// - "Format error decoding Bmp: {detail}" for truncated pixel data, a palette index outside the
//   palette, or runs that go past the end of a row (its padding to four bytes included) or past
//   the last row, or that end without their end-of-bitmap marker.
Result<Image> decode_bmp(std::span<std::uint8_t const> file, std::uint64_t budget);

} // namespace codec
