#pragma once

#include "codec/format.h"
#include "codec/image.h"

#include <string_view>

namespace codec::internal {

// "Format error decoding {format name}: {detail}"
std::string decoding_error_text(ImageFormat format, std::string_view detail);

// Checks that the pixel data of an image fits the budget (an equal size fits) and gives what
// remains of the budget for the decoder's own use. Fails with memory_limit_text().
Result<std::uint64_t> reserve_pixels(std::uint32_t width, std::uint32_t height,
                                     ColorType color_type, BitDepth bit_depth,
                                     std::uint64_t budget);

} // namespace codec::internal
