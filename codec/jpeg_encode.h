#pragma once

#include "codec/image.h"

#include <cstdint>
#include <vector>

namespace codec {

// Encodes 8-bit RGB pixels as a baseline JPEG file: quality 75 (the standard's example
// quantisation tables scaled to 50 %), luminance and both colour differences sampled 1×1 (no
// chroma subsampling), and a JFIF 1.02 header with a 1:1 pixel aspect ratio and no physical
// resolution. The image must be 8-bit RGB (see to_rgb8). Fails with
// "Format error encoding Jpeg: {libjpeg's description}", for instance for a side above 65500
// pixels, and with memory_limit_text() when libjpeg runs out of memory.
Result<std::vector<std::uint8_t>> encode_jpeg(ImageView image);

} // namespace codec
