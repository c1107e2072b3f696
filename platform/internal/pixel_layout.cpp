/*
 * Derives channel positions from masks and checks which layouts the decoder and the in-place
 * conversion accept. channel_place underlies both has_channel_masks and the decoder's level
 * extraction.
 */
#include "platform/internal/pixel_layout.h"

#include <bit>
#include <initializer_list>

namespace platform::internal {

ChannelPlace channel_place(std::uint32_t mask)
{
    // A zero mask gives an all-zero place, which has_channel_masks then rejects because it has 0
    // bits.
    if (mask == 0)
        return {};
    int shift = std::countr_zero(mask);
    int bits = std::popcount(mask);
    // Example: 0xF800 gives shift 11, bits 5 and top 0x1F. A mask with a gap, such as 0x5, gives
    // bits 2 but top 5 rather than 3, so it is not a run.
    return { shift, bits, mask >> shift };
}

bool has_pixel_size(PixelLayout const& layout)
{
    switch (layout.bits_per_pixel) {
    case 8:
    case 16:
    case 24:
    case 32:
        return true;
    default:
        return false;
    }
}

bool has_channel_masks(PixelLayout const& layout)
{
    if (!has_pixel_size(layout))
        return false;
    auto const pixel_bits =
        layout.bits_per_pixel == 32 ? 0xFFFFFFFFu : (std::uint32_t(1) << layout.bits_per_pixel) - 1;
    std::uint32_t seen = 0;
    for (auto mask : { layout.red_mask, layout.green_mask, layout.blue_mask }) {
        auto place = channel_place(mask);
        bool is_run = place.bits >= 1 && place.bits <= 16 &&
                      place.top == (std::uint32_t(1) << place.bits) - 1;
        // The mask & seen test rejects channels that overlap, and the ~pixel_bits test rejects
        // masks reaching past the pixel.
        if (!is_run || (mask & ~pixel_bits) != 0 || (mask & seen) != 0)
            return false;
        seen |= mask;
    }
    return true;
}

bool is_bgrx(PixelLayout const& layout)
{
    return layout.bits_per_pixel == 32 && !layout.most_significant_first &&
           layout.red_mask == 0xFF0000 && layout.green_mask == 0x00FF00 &&
           layout.blue_mask == 0x0000FF;
}

bool fits_in_place(PixelLayout const& layout, std::size_t width, std::size_t stride)
{
    auto bytes = pixel_bytes(layout);
    // Every row must hold its pixels. Example: width 10 with 16-bit pixels accepts strides from 20
    // to 40; stride 44 fails, since each source row would then reach past where its packed row
    // ends.
    if (stride < bytes * width)
        return false;
    // Smaller pixels are widened from the last one back: a row of them must not reach past
    // where its packed row ends.
    return bytes == 4 || stride <= 4 * width;
}

} // namespace platform::internal
