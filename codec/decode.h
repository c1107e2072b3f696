#pragma once

#include "codec/image.h"

#include <cstdint>
#include <span>

namespace codec {

// The decoding budget for the pixels of one image: 512 MiB.
inline constexpr std::uint64_t default_decoding_budget = 536'870'912;

// Detects the format of an image file (see detect_format) and decodes PNG, JPEG and BMP files
// (see decode_png, decode_jpeg, decode_bmp) within the budget. Fails with:
// - unknown_format_text() when no signature fits, empty data included;
// - unsupported_format_text(format) for every other recognised format;
// - the decoder's texts: memory_limit_text() when the pixel data exceeds the budget, and
//   "Format error decoding {Png|Jpeg|Bmp}: {detail}" for a damaged file.
Result<Image> decode_image(std::span<std::uint8_t const> file,
                           std::uint64_t budget = default_decoding_budget);

} // namespace codec
