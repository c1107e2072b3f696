#pragma once

#include "codec/internal/png_chunk_map.h"

#include <cstdint>
#include <optional>
#include <span>

namespace codec::internal {

// The bands of a file written in bands (see PngCompression::Banded), checked against its IDAT
// chunks: one chunk per band, the first behind the 2-byte zlib header, every band but the last
// ending with an empty stored block, then one chunk of the stream's 4-byte Adler-32.
class BandLayout {
  public:
    std::uint32_t count() const { return m_count; }
    std::uint32_t first_row(std::uint32_t band) const { return band * m_rows; }
    std::uint32_t rows(std::uint32_t band) const;
    // The band's raw deflate data, without the zlib header.
    std::span<std::uint8_t const> deflate_data(std::uint32_t band) const;
    // The Adler-32 of the band's filtered rows, as the index gives it.
    std::uint32_t adler(std::uint32_t band) const;
    // The zlib stream's header, which lies in the first band's chunk.
    std::span<std::uint8_t const> zlib_header() const;

  private:
    friend Result<std::optional<BandLayout>> read_band_layout(PngChunkMap const& map);
    BandLayout(PngChunkMap const& map, std::uint32_t rows, std::uint32_t count);

    PngChunkMap const* m_map;
    std::uint32_t m_rows;
    std::uint32_t m_count;
};

// The band layout of a mapped file, or nothing when it has no band index. Fails with
// band_index_mismatch_text() when the index and the IDAT chunks do not fit each other, or the
// Adler-32s of the bands do not make up the stream's. The layout views map, which must outlive it.
Result<std::optional<BandLayout>> read_band_layout(PngChunkMap const& map);

} // namespace codec::internal
