/*
 * Formats decoding error texts and checks an image's pixel data size against a memory budget.
 */
#include "codec/internal/decoding.h"

namespace codec::internal {

std::string decoding_error_text(ImageFormat format, std::string_view detail)
{
    return "Format error decoding " + std::string(format_name(format)) + ": " + std::string(detail);
}

Result<std::uint64_t> reserve_pixels(std::uint32_t width, std::uint32_t height,
                                     ColorType color_type, BitDepth bit_depth, std::uint64_t budget)
{
    // A size that pixel_data_size cannot give is treated like one over the budget.
    auto size = pixel_data_size(width, height, color_type, bit_depth);
    if (!size || *size > budget)
        return fail(memory_limit_text());
    return budget - *size;
}

} // namespace codec::internal
