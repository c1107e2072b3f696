#pragma once

#include "codec/image.h"

#include <cstdint>
#include <span>

namespace codec {

// Decodes a JPEG file to 8-bit gray (grayscale files) or 8-bit RGB (all others; CMYK and YCCK
// files are converted). What remains of the budget after the pixel data limits the decoder's own
// large buffers, such as the coefficients of a progressive file. Fails with, in this order:
// - memory_limit_text() when the pixel data (checked after the header, before any pixel buffer
//   exists) is larger than the budget, or the decoder needs more than the rest of it;
// - "Format error decoding Jpeg: {libjpeg's description}" for a damaged, truncated or
//   unsupported file.
Result<Image> decode_jpeg(std::span<std::uint8_t const> file, std::uint64_t budget);

} // namespace codec
