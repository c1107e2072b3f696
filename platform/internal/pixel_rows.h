#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::internal {

// Turns height rows of width 32-bit pixels in the byte order B, G, R, x, which start stride
// bytes apart, into packed rows of R, G, B, A with A = 255, in the same buffer and the same row
// order. stride is at least 4 × width; rows move up to close any gap.
void bgrx_rows_to_rgba(std::uint8_t* pixels, std::size_t width, std::size_t height,
                       std::size_t stride);

} // namespace platform::internal
