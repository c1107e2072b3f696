#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::internal {

// How the pixels of an image lie in its rows, as the X server delivers them (an XImage's
// bits_per_pixel, byte_order and masks).
struct PixelLayout {
    // 8, 16, 24 (three bytes, packed) or 32.
    int bits_per_pixel = 0;
    // The image's byte order: the most significant byte of a pixel value comes first.
    bool most_significant_first = false;
    // Where each channel lies in a pixel value; only true and direct colour have them.
    std::uint32_t red_mask = 0;
    std::uint32_t green_mask = 0;
    std::uint32_t blue_mask = 0;
};

// One channel's place in a pixel value: level = (value >> shift) & top, 0 to top.
struct ChannelPlace {
    int shift = 0;
    int bits = 0;
    std::uint32_t top = 0;
};

ChannelPlace channel_place(std::uint32_t mask);

// Whether the layout has a pixel size of 8, 16, 24 or 32 bits.
bool has_pixel_size(PixelLayout const& layout);

// Whether its three masks are runs of 1 to 16 bits each, apart and inside the pixel.
bool has_channel_masks(PixelLayout const& layout);

// Whether pixels are 32-bit B, G, R, x: the X server's own layout on little-endian machines.
bool is_bgrx(PixelLayout const& layout);

// The bytes of one pixel.
inline std::size_t pixel_bytes(PixelLayout const& layout)
{
    return std::size_t(layout.bits_per_pixel) / 8;
}

// Whether rows of width pixels that start stride bytes apart can be turned into packed 4-byte
// pixels, and back, in the same buffer: every row holds its pixels, and rows of smaller pixels
// are no longer than packed ones.
bool fits_in_place(PixelLayout const& layout, std::size_t width, std::size_t stride);

// A pixel value of Bytes bytes in the byte order; loops over rows name both as constants, so
// that the compiler makes each a loop of its own.
template <std::size_t Bytes, bool MostSignificantFirst>
inline std::uint32_t load_pixel(std::uint8_t const* bytes)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < Bytes; ++i) {
        auto byte = std::uint32_t(bytes[i]);
        value |= MostSignificantFirst ? byte << (8 * (Bytes - 1 - i)) : byte << (8 * i);
    }
    return value;
}

template <std::size_t Bytes, bool MostSignificantFirst>
inline void store_pixel(std::uint32_t value, std::uint8_t* bytes)
{
    for (std::size_t i = 0; i < Bytes; ++i)
        bytes[i] =
            std::uint8_t(MostSignificantFirst ? value >> (8 * (Bytes - 1 - i)) : value >> (8 * i));
}

} // namespace platform::internal
