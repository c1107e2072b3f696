#pragma once

#include "platform/internal/pixel_layout.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace platform::internal {

// How a pixel value gives its colour: what the visual's class says.
enum class ColourSource {
    // Each channel's level under its mask, scaled from its own width to 8 bits (true colour).
    Masks,
    // Each channel's level under its mask picks that channel of a colormap entry (direct
    // colour).
    ChannelMaps,
    // The whole value picks a colormap entry (pseudo colour, static colour, grey scales).
    Colormap,
};

// A colormap entry as the server reports it: 16 bits a channel.
struct MapColour {
    std::uint16_t red = 0;
    std::uint16_t green = 0;
    std::uint16_t blue = 0;
};

// Turns the rows of a screen image into packed R, G, B, A pixels, 8 bits a channel, A = 255, in
// the image's own buffer. A level of n bits becomes round(level × 255 / (2^n − 1)), so that the
// top of every channel is 255 (a 5-bit 31, a 10-bit 1023); a colormap's 16 bits become 8 the
// same way.
class PixelDecoder {
  public:
    // Whether pixels of the layout can be decoded from the source: a pixel size of 8, 16, 24 or
    // 32 bits, and for the two sources with masks three separate runs of 1 to 16 bits; a whole
    // value picks a colormap entry only up to 16 bits.
    static bool accepts(PixelLayout const& layout, ColourSource source);

    // accepts(layout, source) holds. colormap holds the entries of the sources with one: entry
    // i is pixel value i (Colormap), or holds level i of each channel (ChannelMaps). A value or
    // level beyond the entries is black.
    PixelDecoder(PixelLayout const& layout, ColourSource source,
                 std::span<MapColour const> colormap = {});

    // Turns height rows of width pixels, which start stride bytes apart, into packed rows of
    // 4-byte pixels in the same order. fits_in_place(layout, width, stride) holds, and the
    // buffer has room for both: the larger of stride × height and 4 × width × height bytes.
    void to_rgba(std::uint8_t* pixels, std::size_t width, std::size_t height,
                 std::size_t stride) const;

  private:
    // 32-bit B, G, R, x: the vector conversion of bgrx_rows_to_rgba. Other 32-bit pixels by
    // masks are scaled four at a time in vector arithmetic. Pixels of 8 and 16 bits go through a
    // table of all their values, the rest through a table of each channel.
    enum class Form { Bgrx, ValueTable, Scaled, ChannelTables };

  public:
    // round(level × 255 / top) as (level × factor + offset) >> shift in 32-bit arithmetic,
    // exact for every level of a channel of 1 to 16 bits.
    struct Scale {
        std::uint32_t factor = 0;
        std::uint32_t offset = 0;
        int shift = 0;
    };
    static Scale exact_scale(ChannelPlace const& place);

  private:
    PixelLayout m_layout;
    Form m_form = Form::Bgrx;
    // ValueTable: the R, G, B, A word (R in the low byte) of each pixel value.
    std::vector<std::uint32_t> m_value_table;
    // Where red, green and blue lie; their scales (Scaled) or the 8-bit value of each of their
    // levels (the tables).
    std::array<ChannelPlace, 3> m_places;
    std::array<Scale, 3> m_scales;
    std::array<std::vector<std::uint8_t>, 3> m_values;
};

} // namespace platform::internal
