/*
 * Decodes 8-bit RGB and RGBA PNG files with libdeflate, along one of two paths: a file with a band
 * index is inflated band by band on the worker pool, and any other file is inflated in one piece
 * on the first thread's scratch. decode maps the chunks into the reused chunk map and checks that
 * the output size fits the layout. It then builds one RowUnfilter, which every band shares through
 * a Target, and picks the path by whether read_band_layout finds bands. Both paths go through
 * prepare, inflate_exactly and unfilter_rows and check an Adler-32 before unfiltering.
 */
#include "codec/png_fast_decode.h"

#include "codec/image.h"
#include "codec/internal/byte_buffer.h"
#include "codec/internal/decoding.h"
#include "codec/internal/png_band_index.h"
#include "codec/internal/png_chunk_map.h"
#include "codec/internal/png_unfilter.h"
#include "codec/internal/worker_pool.h"

#include "base/release_with.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <thread>

namespace codec {

namespace {

using Decompressor = OwnedBy<libdeflate_decompressor, libdeflate_free_decompressor>;

// One per pool thread, indexed by the thread number the pool passes. Its buffers are reserved in
// prepare and kept across decodes, and its decompressor is made on first use.
struct ThreadScratch {
    Decompressor decompressor;
    internal::ByteBuffer filtered;
    internal::ByteBuffer compressed; // a band's data with a final block after it, or all IDATs
};

// Where the pixels go.
struct Target {
    internal::RowUnfilter const& unfilter;
    std::uint8_t* pixels;
};

} // namespace

// The chunk map and band results live here so that repeated decodes reuse their memory; scratch
// gets one entry per pool thread.
struct PngRgbaDecoder::State {
    explicit State(unsigned threads) : pool(threads), scratch(threads) {}

    internal::WorkerPool pool;
    std::vector<ThreadScratch> scratch;
    internal::PngChunkMap map;
    std::vector<Result<>> band_results;
};

// An empty final block with fixed codes: what a band's data lacks to be a whole deflate stream.
static constexpr std::uint8_t final_empty_block[] = { 0x03, 0x00 };

static constexpr std::size_t adler_size = 4;

static std::string png_error(std::string_view detail)
{
    return internal::decoding_error_text(ImageFormat::Png, detail);
}

static std::string damaged_data_text()
{
    return png_error("damaged image data");
}

static std::string data_check_text()
{
    return png_error("incorrect data check");
}

// hardware_concurrency may report 0 when it cannot tell, hence at least one thread.
static unsigned default_threads()
{
    return std::max(1u, std::thread::hardware_concurrency());
}

Result<PngSize> read_png_size(std::span<std::uint8_t const> file)
{
    auto header = TRY(internal::read_png_header(file));
    return PngSize { header.width, header.height };
}

PngRgbaDecoder::PngRgbaDecoder(unsigned threads)
    : m_state(std::make_unique<State>(threads == 0 ? default_threads() : threads))
{
}

PngRgbaDecoder::~PngRgbaDecoder() = default;

unsigned PngRgbaDecoder::threads() const
{
    return m_state->pool.size();
}

// A 32 KiB window or less, deflate, no preset dictionary, and the check bits right.
static bool is_zlib_header(std::span<std::uint8_t const> header)
{
    // The standard header 0x78 0x9C passes: the method nibble is 8, the window nibble is 7, 0x789C
    // = 30876 = 31 × 996, and bit 0x20 of 0x9C is clear. The caller must give at least two bytes.
    auto method = header[0], flags = header[1];
    return (method & 0x0F) == 8 && (method >> 4) <= 7 && (method * 256 + flags) % 31 == 0 &&
           (flags & 0x20) == 0;
}

static Result<> prepare(ThreadScratch& scratch, std::size_t filtered_size,
                        std::size_t compressed_size)
{
    // Allocated once per scratch and kept for later decodes.
    if (!scratch.decompressor)
        scratch.decompressor.reset(libdeflate_alloc_decompressor());
    if (!scratch.decompressor ||
        !scratch.filtered.reserve(filtered_size + internal::RowUnfilter::read_ahead) ||
        !scratch.compressed.reserve(compressed_size))
        return fail(memory_limit_text());
    // The byte the unfilter may read after the last row, so that it reads nothing undefined.
    std::fill_n(scratch.filtered.data() + filtered_size, internal::RowUnfilter::read_ahead, 0);
    return {};
}

// Inflates raw deflate data to exactly size bytes of filtered rows and gives the bytes of input
// it took.
static Result<std::size_t> inflate_exactly(ThreadScratch& scratch,
                                           std::span<std::uint8_t const> data, std::size_t size)
{
    std::size_t used = 0;
    // With no count of bytes written passed in, libdeflate succeeds only when the output fills
    // exactly size bytes, so too few or too many rows both fail here.
    auto status =
        libdeflate_deflate_decompress_ex(scratch.decompressor.get(), data.data(), data.size(),
                                         scratch.filtered.data(), size, &used, nullptr);
    if (status != LIBDEFLATE_SUCCESS)
        return fail(damaged_data_text());
    return used;
}

// Unfilters rows into the target from row first_row on; the first of them has no row above.
static Result<> unfilter_rows(Target const& target, std::uint8_t const* filtered,
                              std::uint32_t first_row, std::uint32_t rows)
{
    // The rows are consecutive in the output, so row first_row begins at first_row whole output
    // rows into pixels.
    auto* out = target.pixels + std::size_t(first_row) * target.unfilter.output_row_bytes();
    if (!target.unfilter.unfilter(filtered, rows, nullptr, out))
        return fail(png_error("bad filter type"));
    return {};
}

static std::size_t band_filtered_size(internal::RowUnfilter const& unfilter,
                                      internal::BandLayout const& bands, std::uint32_t band)
{
    return unfilter.filtered_row_bytes() * bands.rows(band);
}

static Result<> decode_band(Target const& target, internal::BandLayout const& bands,
                            std::uint32_t band, ThreadScratch& scratch)
{
    auto data = bands.deflate_data(band);
    auto is_last = band + 1 == bands.count();
    auto filtered_size = band_filtered_size(target.unfilter, bands, band);
    // The last band's data already ends the stream with its final block and is inflated in place,
    // so it needs no copy buffer.
    TRY(prepare(scratch, filtered_size, is_last ? 0 : data.size() + sizeof final_empty_block));
    // libdeflate wants a whole stream: a band but the last gets a final block after its own.
    if (!is_last) {
        auto* copy = scratch.compressed.data();
        std::memcpy(copy, data.data(), data.size());
        std::memcpy(copy + data.size(), final_empty_block, sizeof final_empty_block);
        data = { copy, data.size() + sizeof final_empty_block };
    }
    auto used = TRY(inflate_exactly(scratch, data, filtered_size));
    // A band's chunk must hold its rows and nothing more; leftover input inside the band counts as
    // damage.
    if (used != data.size())
        return fail(damaged_data_text());
    auto const* filtered = scratch.filtered.data();
    // An Adler-32 starts from 1; each band is checked against its own entry in the band index.
    if (libdeflate_adler32(1, filtered, filtered_size) != bands.adler(band))
        return fail(data_check_text());
    // Only None and Sub leave the row above out; the image's first row has zeros above.
    if (band > 0 && filtered[0] > 1)
        return fail(internal::band_index_mismatch_text());
    return unfilter_rows(target, filtered, bands.first_row(band), bands.rows(band));
}

static Result<> decode_whole(Target const& target, internal::PngChunkMap const& map,
                             ThreadScratch& scratch, std::uint64_t scratch_limit)
{
    auto const& unfilter = target.unfilter;
    // In 64 bits so that the row bytes times the height cannot overflow before the limit check.
    auto filtered_size = std::uint64_t(unfilter.filtered_row_bytes()) * map.height;
    std::uint64_t joined_size = 0;
    for (auto chunk : map.image_data)
        joined_size += chunk.size();
    // A single IDAT is inflated straight from the file; only several chunks are joined into one
    // copy.
    auto joins = map.image_data.size() > 1;
    // Checked before any reservation, so that an oversized file allocates nothing.
    if (filtered_size + (joins ? joined_size : 0) > scratch_limit)
        return fail(memory_limit_text());
    TRY(prepare(scratch, filtered_size, joins ? joined_size : 0));

    std::span<std::uint8_t const> stream = map.image_data.front();
    if (joins) {
        auto* joined = scratch.compressed.data();
        for (auto chunk : map.image_data)
            joined = std::copy(chunk.begin(), chunk.end(), joined);
        stream = { scratch.compressed.data(), joined_size };
    }
    if (stream.size() < 2 || !is_zlib_header(stream))
        return fail(damaged_data_text());
    // The two header bytes are skipped, because libdeflate is given raw deflate data.
    auto used = TRY(inflate_exactly(scratch, stream.subspan(2), filtered_size));
    // Whatever follows the Adler-32 changes no pixel, and is left alone.
    auto rest = stream.subspan(2 + used);
    // The four bytes right after the deflate data are the big-endian Adler-32 of all filtered
    // rows.
    if (rest.size() < adler_size)
        return fail(damaged_data_text());
    auto const* filtered = scratch.filtered.data();
    if (libdeflate_adler32(1, filtered, filtered_size) !=
        internal::load_u32_big_endian(rest.data()))
        return fail(data_check_text());
    return unfilter_rows(target, filtered, 0, map.height);
}

static Result<> decode_bands(Target const& target, internal::BandLayout const& bands,
                             internal::WorkerPool& pool, std::vector<ThreadScratch>& scratch,
                             std::vector<Result<>>& results, std::uint64_t scratch_limit)
{
    // The bands share one zlib header in front of the first band.
    if (!is_zlib_header(bands.zlib_header()))
        return fail(damaged_data_text());
    // Each thread that takes part needs room for the largest band; no more threads take part
    // than there are bands.
    std::uint64_t per_thread = 0;
    for (std::uint32_t band = 0; band < bands.count(); ++band)
        per_thread = std::max<std::uint64_t>(
            per_thread, band_filtered_size(target.unfilter, bands, band) +
                            bands.deflate_data(band).size() + sizeof final_empty_block);
    auto threads = std::min<std::uint64_t>(pool.size(), bands.count());
    // Dividing avoids overflowing a product: a limit of 100 MiB over 4 threads lets each thread
    // use 25 MiB.
    if (per_thread > scratch_limit / threads)
        return fail(memory_limit_text());

    // Reset on each call so that no result from an earlier decode survives.
    results.assign(bands.count(), Result<> {});
    // Each band writes only its own result slot and uses the scratch of the thread running it, so
    // the tasks share only the read-only target and layout. Bands cover disjoint rows of the
    // output.
    pool.run(bands.count(), [&](std::size_t band, unsigned thread) {
        results[band] = decode_band(target, bands, std::uint32_t(band), scratch[thread]);
    });
    // Results are checked in band order, so the failure of the lowest-numbered failing band is the
    // one returned.
    for (auto& result : results)
        TRY(std::move(result));
    return {};
}

static std::string output_size_text(internal::PngChunkMap const& map, std::size_t size)
{
    return png_error("image of " + std::to_string(map.width) + "x" + std::to_string(map.height) +
                     " does not fit an output of " + std::to_string(size) + " bytes");
}

Result<> PngRgbaDecoder::decode(std::span<std::uint8_t const> file, std::span<std::uint8_t> out,
                                PngDecodeOptions options)
{
    auto& state = *m_state;
    auto& map = state.map;
    TRY(internal::map_png_chunks(file, map));
    // Stored keeps the file's channel count (3 or 4); Rgba always writes 4.
    auto output_channels = options.layout == PngLayout::Rgba ? 4u : map.channels;
    auto size =
        pixel_data_size(map.width, map.height,
                        output_channels == 4 ? ColorType::Rgba : ColorType::Rgb, BitDepth::Eight);
    // For example, a 100x50 file in the Rgba layout needs an out of exactly 100 × 50 × 4 = 20000
    // bytes. A size that cannot be computed also fails here.
    if (!size || *size != out.size())
        return fail(output_size_text(map, out.size()));

    // The transparent colour only turns into alpha in the Rgba layout.
    auto transparent_color =
        options.layout == PngLayout::Rgba ? map.transparent_color : std::nullopt;
    internal::RowUnfilter unfilter(map.width, map.channels, output_channels, transparent_color);
    Target target { unfilter, out.data() };
    auto bands = TRY(internal::read_band_layout(map));
    // No band layout means the file is not banded and is decoded in one piece on the first
    // scratch.
    if (!bands)
        return decode_whole(target, map, state.scratch[0], options.scratch_limit);
    return decode_bands(target, *bands, state.pool, state.scratch, state.band_results,
                        options.scratch_limit);
}

} // namespace codec
