/*
 * Checks that a PNG's band index agrees with its IDAT chunks and gives a BandLayout view over
 * them. The index holds the rows per band, then one Adler-32 per band. read_band_layout checks the
 * sizes and chunk counts, that each band but the last ends in an empty stored block, and that the
 * band Adler-32s combine to the stream's trailer. BandLayout's accessors rely on those checks
 * having passed.
 */
#include "codec/internal/png_band_index.h"

#include <zlib.h>

#include <algorithm>

namespace codec::internal {

// A band's data, once its final block is made not final, ends with the empty stored block that
// brings it to a byte boundary.
static constexpr std::uint8_t stored_block_end[] = { 0x00, 0x00, 0xFF, 0xFF };

static constexpr std::size_t zlib_header_size = 2;
static constexpr std::size_t zlib_trailer_size = 4;

BandLayout::BandLayout(PngChunkMap const& map, std::uint32_t rows, std::uint32_t count)
    : m_map(&map), m_rows(rows), m_count(count)
{
}

std::uint32_t BandLayout::rows(std::uint32_t band) const
{
    // The last band takes whatever rows remain; height 10 with 4 rows per band gives bands of 4, 4
    // and 2.
    return band + 1 < m_count ? m_rows : m_map->height - first_row(band);
}

std::span<std::uint8_t const> BandLayout::deflate_data(std::uint32_t band) const
{
    auto data = m_map->image_data[band];
    return band == 0 ? data.subspan(zlib_header_size) : data;
}

std::uint32_t BandLayout::adler(std::uint32_t band) const
{
    // The index's first word is the row count, so band b's Adler-32 is word b + 1.
    return load_u32_big_endian(m_map->band_index->data() + 4 * (1 + std::size_t(band)));
}

std::span<std::uint8_t const> BandLayout::zlib_header() const
{
    return m_map->image_data[0].first(zlib_header_size);
}

static bool ends_as_band_data(std::span<std::uint8_t const> data)
{
    return data.size() >= sizeof stored_block_end &&
           std::equal(std::begin(stored_block_end), std::end(stored_block_end),
                      data.end() - sizeof stored_block_end);
}

Result<std::optional<BandLayout>> read_band_layout(PngChunkMap const& map)
{
    if (!map.band_index)
        return std::optional<BandLayout>();
    auto index = *map.band_index;
    if (index.size() < 8 || index.size() % 4 != 0)
        return fail(band_index_mismatch_text());
    auto rows = load_u32_big_endian(index.data());
    if (rows == 0 || rows > map.height)
        return fail(band_index_mismatch_text());
    // Rounds up; height 10 with 4 rows per band gives a count of 3.
    auto count = map.height / rows + (map.height % rows != 0);
    auto const& chunks = map.image_data;
    // Needs one index word per band plus the row count, and one chunk per band plus the trailer
    // chunk.
    if (index.size() / 4 != 1 + std::size_t(count) || chunks.size() != 1 + std::size_t(count) ||
        chunks.front().size() <= zlib_header_size || chunks.back().size() != zlib_trailer_size)
        return fail(band_index_mismatch_text());
    BandLayout layout(map, rows, count);
    // Combining starts from the first band's Adler-32; each later band is appended with the length
    // of its filtered rows.
    auto stream_adler = layout.adler(0);
    for (std::uint32_t band = 0; band < count; ++band) {
        auto data = layout.deflate_data(band);
        if (data.empty() || (band + 1 < count && !ends_as_band_data(data)))
            return fail(band_index_mismatch_text());
        if (band > 0) {
            // Each filtered row is counted as width × channels bytes plus its filter byte.
            auto filtered_bytes = (std::uint64_t(map.width) * map.channels + 1) * layout.rows(band);
            stream_adler = std::uint32_t(
                adler32_combine64(stream_adler, layout.adler(band), z_off64_t(filtered_bytes)));
        }
    }
    if (stream_adler != load_u32_big_endian(chunks.back().data()))
        return fail(band_index_mismatch_text());
    return std::optional<BandLayout>(layout);
}

} // namespace codec::internal
