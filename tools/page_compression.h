#pragma once

#include "base/result.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace tools {

// The bytes as one raw brotli stream at the highest quality (11) with a 22-bit window. Fails
// with "the brotli encoder failed" when the encoder gives up.
Result<std::vector<std::uint8_t>> compress_page(std::string_view bytes);

} // namespace tools
