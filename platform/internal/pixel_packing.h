#pragma once

#include "platform/internal/pixel_layout.h"

#include <cstddef>
#include <cstdint>

namespace platform::internal {

// Turns packed 32-bit B, G, R, x pixels into pixels of the layout, whose masks place the
// channels (true colour), in rows that start stride bytes apart, in the same buffer. A channel
// of n bits takes the top n bits of the 8 (for more than 8, the 8 bits over again), as the
// toolkit's drawing library stores colours: the pixels show as the pages' own frames show them.
// has_channel_masks(layout) and fits_in_place(layout, width, stride) hold, and the buffer has
// room for the larger of 4 × width × height and stride × height bytes.
void bgrx_rows_to_layout(PixelLayout const& layout, std::uint8_t* pixels, std::size_t width,
                         std::size_t height, std::size_t stride);

} // namespace platform::internal
