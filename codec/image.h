#pragma once

#include "base/result.h"
#include "base/verify.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace codec {

enum class ColorType : std::uint8_t { Gray, GrayAlpha, Rgb, Rgba };
enum class BitDepth : std::uint8_t { Eight = 8, Sixteen = 16 };

constexpr unsigned channel_count(ColorType color_type)
{
    switch (color_type) {
    case ColorType::Gray:
        return 1;
    case ColorType::GrayAlpha:
        return 2;
    case ColorType::Rgb:
        return 3;
    case ColorType::Rgba:
        return 4;
    }
    VERIFY_NOT_REACHED();
}

constexpr unsigned bytes_per_pixel(ColorType color_type, BitDepth bit_depth)
{
    return channel_count(color_type) * (bit_depth == BitDepth::Sixteen ? 2 : 1);
}

// The bytes that width × height pixels take, or nothing when the product does not fit 64 bits.
std::optional<std::uint64_t> pixel_data_size(std::uint32_t width, std::uint32_t height,
                                             ColorType color_type, BitDepth bit_depth);

// Pixels that someone else owns. Rows run from the top and pixels from the left, with no gap
// between rows; a pixel's samples follow each other in the order of the colour type's name
// (gray or R, G, B, then alpha). 16-bit samples are stored most significant byte first, as in a
// PNG file. Alpha is straight, not premultiplied.
struct ImageView {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    ColorType color_type = ColorType::Rgba;
    BitDepth bit_depth = BitDepth::Eight;
    std::span<std::uint8_t const> samples;

    std::size_t row_bytes() const
    {
        return std::size_t(width) * bytes_per_pixel(color_type, bit_depth);
    }
};

// Owned pixels in the layout of ImageView. Move-only.
class Image {
  public:
    // Allocates width × height pixels whose samples are not yet set. Fails with
    // memory_limit_text() when the memory cannot be had.
    static Result<Image> create(std::uint32_t width, std::uint32_t height, ColorType color_type,
                                BitDepth bit_depth);

    Image(Image&&) = default;
    Image& operator=(Image&&) = default;

    std::uint32_t width() const { return m_width; }
    std::uint32_t height() const { return m_height; }
    ColorType color_type() const { return m_color_type; }
    BitDepth bit_depth() const { return m_bit_depth; }
    std::size_t row_bytes() const { return view().row_bytes(); }

    std::span<std::uint8_t> samples() { return { m_samples.get(), m_size }; }
    std::span<std::uint8_t const> samples() const { return { m_samples.get(), m_size }; }
    std::span<std::uint8_t> row(std::uint32_t y)
    {
        return samples().subspan(y * row_bytes(), row_bytes());
    }

    ImageView view() const { return { m_width, m_height, m_color_type, m_bit_depth, samples() }; }

  private:
    Image(std::uint32_t width, std::uint32_t height, ColorType color_type, BitDepth bit_depth,
          std::unique_ptr<std::uint8_t[]> samples, std::size_t size);

    std::uint32_t m_width;
    std::uint32_t m_height;
    ColorType m_color_type;
    BitDepth m_bit_depth;
    std::unique_ptr<std::uint8_t[]> m_samples;
    std::size_t m_size;
};

// "Memory limit exceeded": the image would take more memory than the decoding budget allows, or
// its memory cannot be allocated.
std::string memory_limit_text();

} // namespace codec
