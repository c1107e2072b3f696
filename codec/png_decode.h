#pragma once

#include "codec/image.h"

#include <cstdint>
#include <span>

namespace codec {

// Decodes a PNG file in its own colour type and sample depth: palettes become RGB, or RGBA when
// the file has transparency; gray below 8 bits becomes 8-bit gray; a transparency chunk becomes
// an alpha channel; 16-bit samples stay 16-bit; no gamma or colour correction is applied.
// Ancillary chunks are skipped. 8-bit RGB and RGBA files without interlacing or a transparency
// chunk are decoded with PngRgbaDecoder, in parallel for a file written in bands, when its scratch
// fits what the pixel data leaves of the budget; any other file, and any file that decoder
// refuses, is read by libpng, whose own memory is a row or two and the inflater.
// Fails with, in this order:
// - memory_limit_text() when the pixel data (checked after the header, before any pixel
//   buffer exists) is larger than the budget;
// - "Format error decoding Png: {libpng's description}" for a damaged, truncated or unsupported
//   file.
Result<Image> decode_png(std::span<std::uint8_t const> file, std::uint64_t budget);

} // namespace codec
