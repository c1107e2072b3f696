#include "platform/internal/pixel_rows.h"

#include <bit>
#include <cstring>

namespace platform::internal {

static_assert(std::endian::native == std::endian::little,
              "the pixel words below hold B,G,R,x as a little-endian value");

// Four pixels at a time in the compiler's vector type: plain SSE2 on x86-64, four times the
// speed of the pixel loop.
using FourPixels = std::uint32_t __attribute__((vector_size(16)));

// x,R,G,B (high to low) becomes A,B,G,R, that is the bytes R,G,B,A in memory.
template <typename Word> static Word opaque_rgba(Word pixel)
{
    return ((pixel & 0xFF) << 16) | (pixel & 0xFF00) | ((pixel >> 16) & 0xFF) | 0xFF000000u;
}

// Each load happens before the store that may overlap it, so target may lie before source.
template <typename Word> static void convert(std::uint8_t const* source, std::uint8_t* target)
{
    Word pixels;
    std::memcpy(&pixels, source, sizeof pixels);
    pixels = opaque_rgba(pixels);
    std::memcpy(target, &pixels, sizeof pixels);
}

static void convert_row(std::uint8_t const* source, std::uint8_t* target, std::size_t width)
{
    std::size_t i = 0;
    for (; i + 4 <= width; i += 4)
        convert<FourPixels>(source + 4 * i, target + 4 * i);
    for (; i < width; ++i)
        convert<std::uint32_t>(source + 4 * i, target + 4 * i);
}

void bgrx_rows_to_rgba(std::uint8_t* pixels, std::size_t width, std::size_t height,
                       std::size_t stride)
{
    std::size_t const row_bytes = 4 * width;
    if (stride == row_bytes) {
        convert_row(pixels, pixels, width * height);
        return;
    }
    // A target row never starts after its source row, and each pixel is read before any write
    // reaches it, so going forward is safe although the rows overlap.
    for (std::size_t row = 0; row < height; ++row)
        convert_row(pixels + row * stride, pixels + row * row_bytes, width);
}

} // namespace platform::internal
