#include "codec/image.h"

#include <new>

namespace codec {

std::optional<std::uint64_t> pixel_data_size(std::uint32_t width, std::uint32_t height,
                                             ColorType color_type, BitDepth bit_depth)
{
    // width × height fits 64 bits; only the factor of up to 8 bytes per pixel can overflow.
    auto pixels = std::uint64_t(width) * height;
    auto per_pixel = bytes_per_pixel(color_type, bit_depth);
    if (pixels > UINT64_MAX / per_pixel)
        return std::nullopt;
    return pixels * per_pixel;
}

Result<Image> Image::create(std::uint32_t width, std::uint32_t height, ColorType color_type,
                            BitDepth bit_depth)
{
    auto size = pixel_data_size(width, height, color_type, bit_depth);
    if (!size || *size > SIZE_MAX)
        return fail(memory_limit_text());
    // Left uninitialised on purpose: decoders write every sample, and untouched pages of a
    // large buffer cost nothing until then.
    std::unique_ptr<std::uint8_t[]> samples(new (std::nothrow) std::uint8_t[*size]);
    if (!samples && *size != 0)
        return fail(memory_limit_text());
    return Image(width, height, color_type, bit_depth, std::move(samples), *size);
}

Image::Image(std::uint32_t width, std::uint32_t height, ColorType color_type, BitDepth bit_depth,
             std::unique_ptr<std::uint8_t[]> samples, std::size_t size)
    : m_width(width), m_height(height), m_color_type(color_type), m_bit_depth(bit_depth),
      m_samples(std::move(samples)), m_size(size)
{
}

std::string memory_limit_text()
{
    return "Memory limit exceeded";
}

} // namespace codec
