/*
 * Encodes an image as PNG, deflating its filtered rows in bands on a worker pool and joining them
 * into one zlib stream. encode picks what is written; under Small, an opaque 8-bit RGBA image is
 * packed to RGB. prepare sizes the bands and every thread's scratch before any thread runs. The
 * pool then runs encode_band once per band on whichever thread is free. assemble combines the
 * bands' Adler-32 sums, adds the zlib header and trailer and lays out the chunks. State keeps
 * pool, scratch and bands between calls so later encodes reuse their buffers until release_memory.
 */
#include "codec/png_encode.h"

#include "codec/internal/byte_buffer.h"
#include "codec/internal/deflate_blocks.h"
#include "codec/internal/encoding.h"
#include "codec/internal/png_chunks.h"
#include "codec/internal/png_filter.h"
#include "codec/internal/worker_pool.h"

#include "base/release_with.h"
#include "base/verify.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <new>
#include <thread>

namespace codec {

namespace {

using Compressor = OwnedBy<libdeflate_compressor, libdeflate_free_compressor>;

// Buffers of one thread, indexed by the pool's thread number, reused for every band that thread
// takes.
struct ThreadScratch {
    std::unique_ptr<internal::RowFilter> filter;
    internal::ByteBuffer filtered;
    internal::ByteBuffer packed; // two rows, when they are packed before filtering
    // Made only when missing and kept across encodes; the level cannot change because an encoder's
    // compression is fixed.
    Compressor compressor;
};

// What the file holds: the image's own samples, or, for an opaque RGBA image written small, its
// colours alone.
struct Written {
    ImageView source;
    // Rgb when packs_rgb, else the source's own type; it decides the written row size and the IHDR
    // colour type.
    ColorType color_type;
    bool packs_rgb;         // RGBA rows packed to RGB before they are filtered
    bool independent_bands; // each band's first row filtered without the row above

    // Bytes of a written row without its filter byte: 100 packed RGBA pixels give 300, not 400.
    std::size_t row_bytes() const
    {
        return std::size_t(source.width) * bytes_per_pixel(color_type, source.bit_depth);
    }
    // Uses the source's own stride, which differs from row_bytes() when RGBA is packed.
    std::uint8_t const* source_row(std::uint32_t y) const
    {
        return source.samples.data() + std::size_t(y) * source.row_bytes();
    }
};

// A run of rows filtered and deflated on its own; its stream continues into the next band's.
struct Band {
    std::uint32_t first_row = 0;
    std::uint32_t rows = 0;
    internal::ByteBuffer compressed;
    // Bytes of compressed that belong to the stream once continued; the buffer's reserved size is
    // larger.
    std::size_t compressed_size = 0;
    std::size_t filtered_size = 0;
    // Adler-32 of the band's filtered bytes; 1 is the checksum of no data.
    std::uint32_t adler = 1;
};

} // namespace

struct PngEncoder::State {
    State(unsigned threads, PngCompression compression)
        : pool(threads), scratch(threads), compression(compression)
    {
    }

    internal::WorkerPool pool;
    std::vector<ThreadScratch> scratch;
    std::vector<Band> bands;
    PngCompression compression;
};

static int deflate_level(PngCompression compression)
{
    switch (compression) {
    case PngCompression::Fast:
    case PngCompression::Banded:
        // Banded shares Fast's level; it differs only in how rows are filtered and chunks laid
        // out.
        return 1;
    case PngCompression::Small:
        return 3; // smaller than 6 to 9 on screen pictures here, and several times faster
    }
    VERIFY_NOT_REACHED();
}
// The largest width and height a PNG file can state.
static constexpr std::uint32_t largest_side = 0x7FFFFFFF;

static unsigned default_threads()
{
    // hardware_concurrency may report 0 when unknown, so at least one thread.
    return std::max(1u, std::thread::hardware_concurrency());
}

PngEncoder::PngEncoder(unsigned threads, PngCompression compression)
    : m_state(std::make_unique<State>(threads == 0 ? default_threads() : threads, compression))
{
}

PngEncoder::~PngEncoder() = default;

unsigned PngEncoder::threads() const
{
    return m_state->pool.size();
}

static std::uint8_t png_color_type(ColorType color_type)
{
    switch (color_type) {
    case ColorType::Gray:
        return 0;
    case ColorType::GrayAlpha:
        return 4;
    case ColorType::Rgb:
        return 2;
    case ColorType::Rgba:
        return 6;
    }
    VERIFY_NOT_REACHED();
}

// At least four bands per thread, so that threads that finish early take over the rest, each
// band large enough that its fresh dictionary costs next to nothing and small enough to stay in
// the cache while it is deflated.
static std::uint32_t rows_per_band(Written const& written, unsigned threads)
{
    constexpr std::uint64_t smallest_band = 256 * 1024;
    constexpr std::uint64_t largest_band = 4 * 1024 * 1024;
    auto const& image = written.source;
    auto filtered_row = std::uint64_t(written.row_bytes()) + 1;
    auto total = filtered_row * image.height;
    auto per_thread =
        std::max<std::uint64_t>(4, (total + threads * largest_band - 1) / (threads * largest_band));
    // The upper bound total / smallest_band keeps bands near 256 KiB or more. With 4 threads,
    // 4000-byte rows and 1000 rows, total is 4,001,000 bytes, per_thread is 4, and 16 is capped to
    // 15.
    auto count = std::clamp<std::uint64_t>(threads * per_thread, 1,
                                           std::max<std::uint64_t>(1, total / smallest_band));
    // Never more bands than rows, so no band is empty.
    count = std::min<std::uint64_t>(count, image.height);
    // Rounds up: 1000 rows over 15 bands gives 67 rows, the last band holding 62.
    return std::uint32_t((image.height + count - 1) / count);
}

static void pack_rgb(std::uint8_t const* rgba, std::uint32_t width, std::uint8_t* rgb)
{
    for (std::uint32_t x = 0; x < width; ++x, rgba += 4, rgb += 3) {
        rgb[0] = rgba[0];
        rgb[1] = rgba[1];
        rgb[2] = rgba[2];
    }
}

static void encode_band(Written const& written, Band& band, ThreadScratch& scratch, bool is_last)
{
    auto row_bytes = written.row_bytes();
    auto width = written.source.width;
    auto* filtered = scratch.filtered.data();
    // Packed rows take turns in two buffers: the row and the one above it.
    auto* packed = scratch.packed.data();
    // Row i is packed into slot i % 2, so the row above, packed in the step before, sits in slot
    // (i + 1) % 2.
    auto packed_row = [&](std::uint32_t i) { return packed + (i % 2) * row_bytes; };
    for (std::uint32_t i = 0; i < band.rows; ++i) {
        auto y = band.first_row + i;
        auto const* row = written.source_row(y);
        // The first image row has no row above; the filter gets null.
        auto const* above = y == 0 ? nullptr : written.source_row(y - 1);
        if (written.packs_rgb) {
            pack_rgb(row, width, packed_row(i));
            row = packed_row(i);
            // A band's first row has no step before it, so its above row is packed into slot 1,
            // which is (0 + 1) % 2.
            if (above && i == 0)
                pack_rgb(above, width, packed_row(1));
            if (above)
                above = packed_row(i + 1);
        }
        auto* out = filtered + std::size_t(i) * (row_bytes + 1);
        // In a banded file a band's first row ignores the row above, so its filtered bytes depend
        // on that band alone.
        if (written.independent_bands && i == 0)
            scratch.filter->filter_alone(row, out);
        else
            scratch.filter->filter(row, above, out);
    }
    band.filtered_size = std::size_t(band.rows) * (row_bytes + 1);
    // Per-band checksum; assemble combines all of them into the stream's Adler-32.
    band.adler = libdeflate_adler32(1, filtered, band.filtered_size);
    auto bound = libdeflate_deflate_compress_bound(scratch.compressor.get(), band.filtered_size);
    // Writes into the band's own buffer, reserved in prepare to this bound plus
    // continuation_bytes, so threads never allocate.
    auto size = libdeflate_deflate_compress(scratch.compressor.get(), filtered, band.filtered_size,
                                            band.compressed.data(), bound);
    VERIFY(size != 0);
    // Every band but the last is made to continue into the next band's data, so the joined bands
    // read as one deflate stream ended by the last.
    band.compressed_size =
        is_last ? size : internal::continue_deflate_stream(band.compressed.data(), size);
}

// Sizes the bands and everything the threads use, so that nothing is allocated while they run.
static Result<> prepare(Written const& written, int level, std::vector<ThreadScratch>& scratches,
                        std::vector<Band>& bands)
{
    auto const& image = written.source;
    auto band_rows = rows_per_band(written, unsigned(scratches.size()));
    auto band_count = (image.height + band_rows - 1) / band_rows;
    bands.resize(band_count);
    auto row_bytes = written.row_bytes();
    auto filtered_band = std::size_t(band_rows) * (row_bytes + 1);
    auto pixel_bytes = bytes_per_pixel(written.color_type, image.bit_depth);
    for (auto& scratch : scratches) {
        // A compressor left from an earlier encode is reused.
        if (!scratch.compressor)
            scratch.compressor.reset(libdeflate_alloc_compressor(level));
        // Any failed allocation is reported as the memory text before a thread starts.
        if (!scratch.compressor || !scratch.filtered.reserve(filtered_band) ||
            (written.packs_rgb && !scratch.packed.reserve(2 * row_bytes)))
            return fail(memory_limit_text());
        // The filter is rebuilt only when the row or pixel size differs from the last image.
        if (!scratch.filter || scratch.filter->row_bytes() != row_bytes ||
            scratch.filter->bytes_per_pixel() != pixel_bytes)
            scratch.filter = std::make_unique<internal::RowFilter>(row_bytes, pixel_bytes);
    }
    // One bound serves every band, since none has more than band_rows rows and all compressors
    // share a level.
    auto bound = libdeflate_deflate_compress_bound(scratches[0].compressor.get(), filtered_band);
    for (std::uint32_t i = 0; i < band_count; ++i) {
        auto& band = bands[i];
        band.first_row = i * band_rows;
        // The last band takes what remains: 1000 − 14 × 67 = 62 rows.
        band.rows = std::min(band_rows, image.height - band.first_row);
        if (!band.compressed.reserve(bound + internal::continuation_bytes))
            return fail(memory_limit_text());
    }
    return {};
}

static Result<> assemble(Written const& written, int level, std::vector<Band> const& bands,
                         std::vector<std::uint8_t>& png)
{
    auto const& image = written.source;
    // Deflate with a 32 KiB window; the level field says fastest or default.
    std::uint8_t const zlib_header[] = { 0x78, std::uint8_t(level == 1 ? 0x01 : 0x9C) };
    // adler32_combine appends a band's sum given that band's length, so folding in row order gives
    // the Adler-32 of all filtered bytes, which the zlib trailer holds.
    auto adler = bands[0].adler;
    for (std::size_t i = 1; i < bands.size(); ++i)
        adler =
            std::uint32_t(adler32_combine(adler, bands[i].adler, z_off_t(bands[i].filtered_size)));
    std::uint8_t zlib_trailer[4];
    internal::store_u32_big_endian(zlib_trailer, adler);

    std::vector<std::span<std::uint8_t const>> segments;
    segments.reserve(bands.size() + 2);
    segments.emplace_back(zlib_header);
    for (auto const& band : bands)
        segments.emplace_back(band.compressed.data(), band.compressed_size);
    segments.emplace_back(zlib_trailer);
    // The IDAT chunks, as runs of segments: all in as few chunks as they fit, or, in a banded
    // file, every band in a chunk of its own (the first behind the zlib header) and the Adler-32
    // in one more, so that a reader can take a band's chunk as it stands.
    struct ChunkRun {
        std::size_t first, count;
    };
    std::vector<ChunkRun> chunk_runs;
    std::vector<std::uint8_t> band_index;
    if (written.independent_bands) {
        // The first chunk holds the zlib header and band 0; every later segment, the trailer
        // included, gets a chunk of its own.
        chunk_runs.push_back({ 0, 2 });
        for (std::size_t i = 2; i < segments.size(); ++i)
            chunk_runs.push_back({ i, 1 });
        // Band 0's row count, then each band's Adler-32, four big-endian bytes apiece: 15 bands
        // give 64 bytes.
        band_index.resize(4 * (1 + bands.size()));
        internal::store_u32_big_endian(band_index.data(), bands[0].rows);
        for (std::size_t i = 0; i < bands.size(); ++i)
            internal::store_u32_big_endian(band_index.data() + 4 * (i + 1), bands[i].adler);
    } else {
        chunk_runs.push_back({ 0, segments.size() });
    }
    std::size_t chunks_size = 0;
    for (auto run : chunk_runs) {
        std::size_t run_size = 0;
        for (auto i = run.first; i < run.first + run.count; ++i)
            run_size += segments[i].size();
        // The single run may be split over several IDAT chunks; in a banded file each run must fit
        // one.
        VERIFY(chunk_runs.size() == 1 || run_size <= internal::max_chunk_data);
        chunks_size += internal::image_data_chunks_size(run_size, internal::max_chunk_data);
    }

    std::uint8_t header[13];
    internal::store_u32_big_endian(header, image.width);
    internal::store_u32_big_endian(header + 4, image.height);
    header[8] = std::uint8_t(image.bit_depth);
    header[9] = png_color_type(written.color_type);
    header[10] = 0; // deflate
    header[11] = 0; // adaptive filtering
    header[12] = 0; // not interlaced

    // Each chunk adds 12 bytes of length, type and CRC; the final 12 is the empty IEND.
    auto size = sizeof internal::png_signature + (12 + sizeof header) +
                (band_index.empty() ? 0 : 12 + band_index.size()) + chunks_size + 12;
    try {
        // The only allocation here; a throwing resize becomes the memory text.
        png.resize(size);
    } catch (std::bad_alloc const&) {
        return fail(memory_limit_text());
    }
    auto* out = std::copy(std::begin(internal::png_signature), std::end(internal::png_signature),
                          png.data());
    out = internal::write_chunk("IHDR", header, out);
    if (!band_index.empty())
        out = internal::write_chunk(band_index_chunk, band_index, out);
    for (auto run : chunk_runs)
        out = internal::write_image_data_chunks(std::span(segments).subspan(run.first, run.count),
                                                internal::max_chunk_data, out);
    out = internal::write_chunk("IEND", {}, out);
    // The written bytes must match the size computed above exactly.
    VERIFY(out == png.data() + png.size());
    return {};
}

static bool is_opaque_rgba8(ImageView const& image)
{
    if (image.color_type != ColorType::Rgba || image.bit_depth != BitDepth::Eight)
        return false;
    // Checks every alpha sample at offsets 3, 7, 11 and so on; a single value below 255 keeps the
    // image RGBA.
    for (std::size_t i = 3; i < image.samples.size(); i += 4)
        if (image.samples[i] != 255)
            return false;
    return true;
}

Result<> PngEncoder::encode(ImageView image, std::vector<std::uint8_t>& png)
{
    // Zero or beyond PNG's 31-bit limit is a format error, reported before anything is allocated.
    if (image.width == 0 || image.height == 0 || image.width > largest_side ||
        image.height > largest_side)
        return fail(internal::encoding_error_text(
            ImageFormat::Png, "invalid image dimensions " + std::to_string(image.width) + "x" +
                                  std::to_string(image.height)));
    VERIFY(image.samples.size() ==
           pixel_data_size(image.width, image.height, image.color_type, image.bit_depth));

    auto& state = *m_state;
    // Packs only under Small and only when every alpha is 255, so no information is lost.
    auto packs_rgb = state.compression == PngCompression::Small && is_opaque_rgba8(image);
    Written written { image, packs_rgb ? ColorType::Rgb : image.color_type, packs_rgb,
                      state.compression == PngCompression::Banded };
    auto level = deflate_level(state.compression);
    // Every buffer the threads use is allocated here, so a memory failure returns before any band
    // is encoded.
    TRY(prepare(written, level, state.scratch, state.bands));
    auto band_count = state.bands.size();
    state.pool.run(band_count, [&](std::size_t index, unsigned thread) {
        // Only the last band's is_last is true, so only it ends the deflate stream.
        encode_band(written, state.bands[index], state.scratch[thread], index + 1 == band_count);
    });
    return assemble(written, level, state.bands, png);
}

void PngEncoder::release_memory()
{
    auto& state = *m_state;
    for (auto& scratch : state.scratch)
        scratch = {};
    // Swapping with an empty vector frees the bands' capacity as well; the pool's threads stay.
    std::vector<Band>().swap(state.bands);
}

Result<std::vector<std::uint8_t>> encode_png(ImageView image, PngCompression compression)
{
    // One thread per hardware thread.
    PngEncoder encoder(0, compression);
    std::vector<std::uint8_t> png;
    TRY(encoder.encode(image, png));
    return png;
}

} // namespace codec
