#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace codec::internal {

// Undoes the PNG row filters of 8-bit RGB or RGBA rows and writes the pixels in the output's
// layout in the same pass: the file's own, or RGBA with alpha 255 for an RGB file. Holds no
// memory of its own, so one object serves any number of threads.
class RowUnfilter {
  public:
    // Bytes that must be readable after the last filtered row of a buffer: a 3-byte pixel is
    // read as 4 bytes.
    static constexpr std::size_t read_ahead = 1;

    // file_channels is 3 or 4; output_channels is file_channels or 4. A transparent colour, for
    // an RGB file written as RGBA, gives its pixels alpha 0.
    RowUnfilter(std::uint32_t width, unsigned file_channels, unsigned output_channels,
                std::optional<std::array<std::uint8_t, 3>> transparent_color = std::nullopt);

    std::size_t filtered_row_bytes() const { return std::size_t(m_width) * m_file_channels + 1; }
    std::size_t output_row_bytes() const { return std::size_t(m_width) * m_output_channels; }

    // Unfilters rows one after the other: filtered holds each row's filter type byte and samples
    // (the byte after the last row readable, see read_ahead); above is the output row just before
    // out in the same buffer, or null when the first row has none (it then reads as zeros).
    // Writes rows × output_row_bytes() bytes at out. False for an unknown filter type, with out
    // then undefined.
    bool unfilter(std::uint8_t const* filtered, std::uint32_t rows, std::uint8_t const* above,
                  std::uint8_t* out) const;

  private:
    std::uint32_t m_width;
    unsigned m_file_channels;
    unsigned m_output_channels;
    std::optional<std::array<std::uint8_t, 3>> m_transparent_color;
};

} // namespace codec::internal
