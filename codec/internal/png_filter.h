#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace codec::internal {

// Filters PNG rows with the per-row adaptive choice: each of the five filters is tried and the
// one whose output has the smallest sum of absolute values (bytes read as signed) is kept, ties
// going to the lower filter type. One filter object serves one thread.
class RowFilter {
  public:
    // bytes_per_pixel is 1, 2, 3, 4, 6 or 8: the distance to the corresponding byte of the pixel on
    // the left.
    RowFilter(std::size_t row_bytes, unsigned bytes_per_pixel);

    // Writes the filter type byte and row_bytes filtered bytes to out. previous is the row above,
    // or null for the image's first row.
    void filter(std::uint8_t const* row, std::uint8_t const* previous, std::uint8_t* out);

    // Writes the row with filter Sub, which refers to no other row, for a row that must decode
    // without the one above it.
    void filter_alone(std::uint8_t const* row, std::uint8_t* out);

    std::size_t row_bytes() const { return m_row_bytes; }
    unsigned bytes_per_pixel() const { return m_bytes_per_pixel; }

  private:
    std::size_t m_row_bytes;
    unsigned m_bytes_per_pixel;
    std::unique_ptr<std::uint8_t[]> m_zero_row;
};

} // namespace codec::internal
