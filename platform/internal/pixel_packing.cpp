#include "platform/internal/pixel_packing.h"

#include "base/verify.h"

#include <array>

namespace platform::internal {

namespace {

// Each 8-bit value of a channel under its mask.
using ChannelTable = std::array<std::uint32_t, 256>;

ChannelTable channel_table(std::uint32_t mask)
{
    auto place = channel_place(mask);
    ChannelTable table {};
    for (std::uint32_t value = 0; value < 256; ++value) {
        // The value repeated over 16 bits, cut to the channel's width.
        auto level = (value * 0x0101) >> (16 - place.bits);
        table[value] = level << place.shift;
    }
    return table;
}

struct Packer {
    ChannelTable red, green, blue;

    std::uint32_t operator()(std::uint8_t const* bgrx) const
    {
        return blue[bgrx[0]] | green[bgrx[1]] | red[bgrx[2]];
    }
};

// Rows no longer than packed ones go forward: a pixel never lands beyond the one it is read
// from. Longer rows (4-byte pixels with a gap) go from the last pixel back.
template <std::size_t Bytes, bool MostSignificantFirst>
void pack_rows(Packer const& pack, std::uint8_t* pixels, std::size_t width, std::size_t height,
               std::size_t stride)
{
    auto convert = [&](std::size_t row, std::size_t column) {
        auto value = pack(pixels + 4 * (row * width + column));
        store_pixel<Bytes, MostSignificantFirst>(value, pixels + row * stride + Bytes * column);
    };
    if (stride <= 4 * width) {
        for (std::size_t row = 0; row < height; ++row)
            for (std::size_t column = 0; column < width; ++column)
                convert(row, column);
    } else {
        for (std::size_t row = height; row-- > 0;)
            for (std::size_t column = width; column-- > 0;)
                convert(row, column);
    }
}

template <std::size_t Bytes>
void pack_rows(PixelLayout const& layout, Packer const& pack, std::uint8_t* pixels,
               std::size_t width, std::size_t height, std::size_t stride)
{
    if (layout.most_significant_first)
        pack_rows<Bytes, true>(pack, pixels, width, height, stride);
    else
        pack_rows<Bytes, false>(pack, pixels, width, height, stride);
}

} // namespace

void bgrx_rows_to_layout(PixelLayout const& layout, std::uint8_t* pixels, std::size_t width,
                         std::size_t height, std::size_t stride)
{
    VERIFY(has_channel_masks(layout) && fits_in_place(layout, width, stride));
    Packer const pack { channel_table(layout.red_mask), channel_table(layout.green_mask),
                        channel_table(layout.blue_mask) };
    switch (pixel_bytes(layout)) {
    case 1:
        return pack_rows<1>(layout, pack, pixels, width, height, stride);
    case 2:
        return pack_rows<2>(layout, pack, pixels, width, height, stride);
    case 3:
        return pack_rows<3>(layout, pack, pixels, width, height, stride);
    default:
        return pack_rows<4>(layout, pack, pixels, width, height, stride);
    }
}

} // namespace platform::internal
