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

struct ThreadScratch {
    std::unique_ptr<internal::RowFilter> filter;
    internal::ByteBuffer filtered;
    Compressor compressor;
};

// A run of rows filtered and deflated on its own; its stream continues into the next band's.
struct Band {
    std::uint32_t first_row = 0;
    std::uint32_t rows = 0;
    internal::ByteBuffer compressed;
    std::size_t compressed_size = 0;
    std::size_t filtered_size = 0;
    std::uint32_t adler = 1;
};

} // namespace

struct PngEncoder::State {
    explicit State(unsigned threads) : pool(threads), scratch(threads) {}

    internal::WorkerPool pool;
    std::vector<ThreadScratch> scratch;
    std::vector<Band> bands;
};

static constexpr int compression_level = 1;
// The largest width and height a PNG file can state.
static constexpr std::uint32_t largest_side = 0x7FFFFFFF;

static unsigned default_threads()
{
    return std::max(1u, std::thread::hardware_concurrency());
}

PngEncoder::PngEncoder(unsigned threads)
    : m_state(std::make_unique<State>(threads == 0 ? default_threads() : threads))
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
static std::uint32_t rows_per_band(ImageView const& image, unsigned threads)
{
    constexpr std::uint64_t smallest_band = 256 * 1024;
    constexpr std::uint64_t largest_band = 4 * 1024 * 1024;
    auto filtered_row = std::uint64_t(image.row_bytes()) + 1;
    auto total = filtered_row * image.height;
    auto per_thread =
        std::max<std::uint64_t>(4, (total + threads * largest_band - 1) / (threads * largest_band));
    auto count = std::clamp<std::uint64_t>(threads * per_thread, 1,
                                           std::max<std::uint64_t>(1, total / smallest_band));
    count = std::min<std::uint64_t>(count, image.height);
    return std::uint32_t((image.height + count - 1) / count);
}

static void encode_band(ImageView const& image, Band& band, ThreadScratch& scratch, bool is_last)
{
    auto row_bytes = image.row_bytes();
    auto* filtered = scratch.filtered.data();
    auto const* first = image.samples.data() + std::size_t(band.first_row) * row_bytes;
    for (std::uint32_t i = 0; i < band.rows; ++i) {
        auto const* row = first + std::size_t(i) * row_bytes;
        auto const* above = band.first_row + i == 0 ? nullptr : row - row_bytes;
        scratch.filter->filter(row, above, filtered + std::size_t(i) * (row_bytes + 1));
    }
    band.filtered_size = std::size_t(band.rows) * (row_bytes + 1);
    band.adler = libdeflate_adler32(1, filtered, band.filtered_size);
    auto bound = libdeflate_deflate_compress_bound(scratch.compressor.get(), band.filtered_size);
    auto size = libdeflate_deflate_compress(scratch.compressor.get(), filtered, band.filtered_size,
                                            band.compressed.data(), bound);
    VERIFY(size != 0);
    band.compressed_size =
        is_last ? size : internal::continue_deflate_stream(band.compressed.data(), size);
}

// Sizes the bands and everything the threads use, so that nothing is allocated while they run.
static Result<> prepare(ImageView const& image, std::vector<ThreadScratch>& scratches,
                        std::vector<Band>& bands)
{
    auto band_rows = rows_per_band(image, unsigned(scratches.size()));
    auto band_count = (image.height + band_rows - 1) / band_rows;
    bands.resize(band_count);
    auto row_bytes = image.row_bytes();
    auto filtered_band = std::size_t(band_rows) * (row_bytes + 1);
    auto pixel_bytes = bytes_per_pixel(image.color_type, image.bit_depth);
    for (auto& scratch : scratches) {
        if (!scratch.compressor)
            scratch.compressor.reset(libdeflate_alloc_compressor(compression_level));
        if (!scratch.compressor || !scratch.filtered.reserve(filtered_band))
            return fail(memory_limit_text());
        if (!scratch.filter || scratch.filter->row_bytes() != row_bytes ||
            scratch.filter->bytes_per_pixel() != pixel_bytes)
            scratch.filter = std::make_unique<internal::RowFilter>(row_bytes, pixel_bytes);
    }
    auto bound = libdeflate_deflate_compress_bound(scratches[0].compressor.get(), filtered_band);
    for (std::uint32_t i = 0; i < band_count; ++i) {
        auto& band = bands[i];
        band.first_row = i * band_rows;
        band.rows = std::min(band_rows, image.height - band.first_row);
        if (!band.compressed.reserve(bound + internal::continuation_bytes))
            return fail(memory_limit_text());
    }
    return {};
}

static Result<> assemble(ImageView const& image, std::vector<Band> const& bands,
                         std::vector<std::uint8_t>& png)
{
    // Deflate with a 32 KiB window, fastest level.
    static constexpr std::uint8_t zlib_header[] = { 0x78, 0x01 };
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
    std::size_t data_size = 0;
    for (auto const& segment : segments)
        data_size += segment.size();

    std::uint8_t header[13];
    internal::store_u32_big_endian(header, image.width);
    internal::store_u32_big_endian(header + 4, image.height);
    header[8] = std::uint8_t(image.bit_depth);
    header[9] = png_color_type(image.color_type);
    header[10] = 0; // deflate
    header[11] = 0; // adaptive filtering
    header[12] = 0; // not interlaced

    auto size = sizeof internal::png_signature + (12 + sizeof header) +
                internal::image_data_chunks_size(data_size, internal::max_chunk_data) + 12;
    try {
        png.resize(size);
    } catch (std::bad_alloc const&) {
        return fail(memory_limit_text());
    }
    auto* out = std::copy(std::begin(internal::png_signature), std::end(internal::png_signature),
                          png.data());
    out = internal::write_chunk("IHDR", header, out);
    out = internal::write_image_data_chunks(segments, internal::max_chunk_data, out);
    out = internal::write_chunk("IEND", {}, out);
    VERIFY(out == png.data() + png.size());
    return {};
}

Result<> PngEncoder::encode(ImageView image, std::vector<std::uint8_t>& png)
{
    if (image.width == 0 || image.height == 0 || image.width > largest_side ||
        image.height > largest_side)
        return fail(internal::encoding_error_text(
            ImageFormat::Png, "invalid image dimensions " + std::to_string(image.width) + "x" +
                                  std::to_string(image.height)));
    VERIFY(image.samples.size() ==
           pixel_data_size(image.width, image.height, image.color_type, image.bit_depth));

    auto& state = *m_state;
    TRY(prepare(image, state.scratch, state.bands));
    auto band_count = state.bands.size();
    state.pool.run(band_count, [&](std::size_t index, unsigned thread) {
        encode_band(image, state.bands[index], state.scratch[thread], index + 1 == band_count);
    });
    return assemble(image, state.bands, png);
}

Result<std::vector<std::uint8_t>> encode_png(ImageView image)
{
    PngEncoder encoder;
    std::vector<std::uint8_t> png;
    TRY(encoder.encode(image, png));
    return png;
}

} // namespace codec
