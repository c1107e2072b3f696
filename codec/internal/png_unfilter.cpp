#include "codec/internal/png_unfilter.h"

#include "base/verify.h"

#include <cstring>

namespace codec::internal {

namespace {

enum FilterType : std::uint8_t { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

// A pixel's samples in 16-bit lanes 0 to 3 (lane 3 unused for RGB), and, where two rows are
// decoded together, another pixel's in lanes 4 to 7. Sub, Average and Paeth chain each pixel to
// the one on its left, so the speed lies in handling whole pixels with a few vector
// instructions; 16 bits hold the predictors' sums and differences without overflow. The compiler
// keeps 16-byte vectors in SSE registers, where it takes 8-byte ones apart lane by lane.
using Lanes = std::int16_t __attribute__((vector_size(16)));
using PixelBytes = std::uint8_t __attribute__((vector_size(8)));

} // namespace

// Reads a pixel into lanes 0 to 3, zeros in the others; a 3-byte pixel is read with the byte
// after it, whose lane goes unused.
static inline Lanes load_pixel(std::uint8_t const* in)
{
    PixelBytes bytes {};
    std::memcpy(&bytes, in, 4);
    return __builtin_convertvector(bytes, Lanes);
}

template <unsigned FileChannels, unsigned OutputChannels>
static inline void store_pixel(Lanes pixel, std::uint8_t* out)
{
    if constexpr (FileChannels == 3 && OutputChannels == 4)
        pixel[3] = 0xFF;
    auto bytes = __builtin_convertvector(pixel, PixelBytes);
    std::memcpy(out, &bytes, OutputChannels);
}

// Two pixels: the first in lanes 0 to 3, the second in lanes 4 to 7.
static inline Lanes load_pixels(std::uint8_t const* low, std::uint8_t const* high)
{
    PixelBytes bytes;
    std::memcpy(&bytes, low, 4);
    std::memcpy(reinterpret_cast<std::uint8_t*>(&bytes) + 4, high, 4);
    return __builtin_convertvector(bytes, Lanes);
}

template <unsigned FileChannels, unsigned OutputChannels>
static inline void store_pixels(Lanes pixels, std::uint8_t* low, std::uint8_t* high)
{
    if constexpr (FileChannels == 3 && OutputChannels == 4) {
        pixels[3] = 0xFF;
        pixels[7] = 0xFF;
    }
    auto bytes = __builtin_convertvector(pixels, PixelBytes);
    if (low)
        std::memcpy(low, &bytes, OutputChannels);
    if (high)
        std::memcpy(high, reinterpret_cast<std::uint8_t const*>(&bytes) + 4, OutputChannels);
}

// The first pixel's lanes of one vector, then the first pixel's lanes of another.
static inline Lanes join_low_halves(Lanes low, Lanes high)
{
    return __builtin_shufflevector(low, high, 0, 1, 2, 3, 8, 9, 10, 11);
}

static inline Lanes absolute(Lanes value)
{
    return value < 0 ? -value : value;
}

static inline Lanes paeth_predictor(Lanes a, Lanes b, Lanes c)
{
    auto pa = b - c;
    auto pb = a - c;
    auto pc = absolute(pa + pb);
    pa = absolute(pa);
    pb = absolute(pb);
    auto b_or_c = pb <= pc ? b : c;
    return (pa <= pb) & (pa <= pc) ? a : b_or_c;
}

// The pixel loop every filter can take. a, b and c are the already decoded pixels on the left,
// above, and above on the left; zeros where there are none. The row above is read in the output
// layout, so RGB expands to RGBA without a second pass.
template <unsigned FileChannels, unsigned OutputChannels, typename Above, typename Predict>
static void unfilter_pixels(std::uint8_t const* x, std::uint8_t* out, std::uint32_t width,
                            Above above, Predict predict)
{
    Lanes a {}, c {};
    for (std::uint32_t i = 0; i < width; ++i) {
        auto b = above(std::size_t(i) * OutputChannels);
        a = (load_pixel(x + std::size_t(i) * FileChannels) + predict(a, b, c)) & 0xFF;
        store_pixel<FileChannels, OutputChannels>(a, out + std::size_t(i) * OutputChannels);
        c = b;
    }
}

// Calls work with the predictor of a filter type, which must be known.
template <typename Work> static void with_predictor(unsigned type, Work&& work)
{
    switch (type) {
    case None:
        return work([](Lanes, Lanes, Lanes) { return Lanes {}; });
    case Sub:
        return work([](Lanes a, Lanes, Lanes) { return a; });
    case Up:
        return work([](Lanes, Lanes b, Lanes) { return b; });
    case Average:
        return work([](Lanes a, Lanes b, Lanes) { return (a + b) >> 1; });
    case Paeth:
        return work(paeth_predictor);
    }
    VERIFY_NOT_REACHED();
}

// Two rows with the same filter at once, the second one pixel behind, which is as far as it
// must wait for the first: a step decodes pixel i of the first row in the low lanes and pixel
// i - 1 of the second in the high lanes, whose pixel above is the one the step before decoded.
// The two chains from pixel to pixel then run side by side at the cost of one.
template <unsigned FileChannels, unsigned OutputChannels, typename Predict>
static void unfilter_pixel_pairs(std::uint8_t const* x0, std::uint8_t const* x1,
                                 std::uint8_t const* above, std::uint8_t* out0, std::uint8_t* out1,
                                 std::uint32_t width, Predict predict)
{
    constexpr auto in = FileChannels, out = OutputChannels;
    // The first row's first pixel alone; the second row's lanes hold its pixel -1 and the one
    // above that, which count as zeros.
    auto b = load_pixel(above);
    auto v = (load_pixel(x0) + predict(Lanes {}, b, Lanes {})) & 0xFF;
    store_pixels<in, out>(v, out0, nullptr);
    auto c = b;
    for (std::uint32_t i = 1; i < width; ++i) {
        b = join_low_halves(load_pixel(above + std::size_t(i) * out), v);
        auto x = load_pixels(x0 + std::size_t(i) * in, x1 + std::size_t(i - 1) * in);
        v = (x + predict(v, b, c)) & 0xFF;
        store_pixels<in, out>(v, out0 + std::size_t(i) * out, out1 + std::size_t(i - 1) * out);
        c = b;
    }
    // The second row's last pixel alone.
    b = join_low_halves(Lanes {}, v);
    auto x = join_low_halves(Lanes {}, load_pixel(x1 + std::size_t(width - 1) * in));
    v = (x + predict(v, b, c)) & 0xFF;
    store_pixels<in, out>(v, nullptr, out1 + std::size_t(width - 1) * out);
}

// None and Up refer to no pixel on the left: with the same layout in and out they are plain byte
// loops, which the compiler vectorises.
static bool unfilter_bytes(unsigned type, std::uint8_t const* x, std::uint8_t const* above,
                           std::uint8_t* out, std::size_t size)
{
    if (type == None) {
        std::memcpy(out, x, size);
        return true;
    }
    if (type == Up && above) {
        for (std::size_t i = 0; i < size; ++i)
            out[i] = std::uint8_t(x[i] + above[i]);
        return true;
    }
    return false;
}

template <unsigned FileChannels, unsigned OutputChannels>
static void unfilter_row(unsigned type, std::uint8_t const* x, std::uint8_t const* above,
                         std::uint8_t* out, std::uint32_t width)
{
    if constexpr (FileChannels == OutputChannels) {
        if (unfilter_bytes(type, x, above, out, std::size_t(width) * FileChannels))
            return;
    }
    with_predictor(type, [&](auto predict) {
        if (above)
            unfilter_pixels<FileChannels, OutputChannels>(
                x, out, width, [above](std::size_t at) { return load_pixel(above + at); }, predict);
        else
            unfilter_pixels<FileChannels, OutputChannels>(
                x, out, width, [](std::size_t) { return Lanes {}; }, predict);
    });
}

template <unsigned FileChannels, unsigned OutputChannels>
static bool unfilter_layout(std::uint8_t const* filtered, std::uint32_t rows,
                            std::uint8_t const* above, std::uint8_t* out, std::uint32_t width)
{
    auto filtered_row = std::size_t(width) * FileChannels + 1;
    auto output_row = std::size_t(width) * OutputChannels;
    for (std::uint32_t y = 0; y < rows;) {
        unsigned type = filtered[0];
        if (type > Paeth)
            return false;
        // Sub's chain is short already; Average's and Paeth's are what pairs of rows hide.
        auto pairs = above && y + 1 < rows && (type == Average || type == Paeth) &&
                     filtered[filtered_row] == type;
        if (pairs) {
            with_predictor(type, [&](auto predict) {
                unfilter_pixel_pairs<FileChannels, OutputChannels>(
                    filtered + 1, filtered + filtered_row + 1, above, out, out + output_row, width,
                    predict);
            });
        } else {
            unfilter_row<FileChannels, OutputChannels>(type, filtered + 1, above, out, width);
        }
        auto done = pairs ? 2u : 1u;
        y += done;
        filtered += done * filtered_row;
        out += done * output_row;
        above = out - output_row;
    }
    return true;
}

static void apply_transparent_color(std::uint8_t* rgba, std::size_t pixels,
                                    std::array<std::uint8_t, 3> color)
{
    for (std::size_t i = 0; i < pixels; ++i, rgba += 4) {
        if (rgba[0] == color[0] && rgba[1] == color[1] && rgba[2] == color[2])
            rgba[3] = 0;
    }
}

RowUnfilter::RowUnfilter(std::uint32_t width, unsigned file_channels, unsigned output_channels,
                         std::optional<std::array<std::uint8_t, 3>> transparent_color)
    : m_width(width), m_file_channels(file_channels), m_output_channels(output_channels),
      m_transparent_color(transparent_color)
{
    VERIFY(file_channels == 3 || file_channels == 4);
    VERIFY(output_channels == file_channels || output_channels == 4);
    VERIFY(!transparent_color || (file_channels == 3 && output_channels == 4));
}

bool RowUnfilter::unfilter(std::uint8_t const* filtered, std::uint32_t rows,
                           std::uint8_t const* above, std::uint8_t* out) const
{
    if (m_file_channels == 4)
        return unfilter_layout<4, 4>(filtered, rows, above, out, m_width);
    if (m_output_channels == 3)
        return unfilter_layout<3, 3>(filtered, rows, above, out, m_width);
    if (!unfilter_layout<3, 4>(filtered, rows, above, out, m_width))
        return false;
    if (m_transparent_color)
        apply_transparent_color(out, std::size_t(m_width) * rows, *m_transparent_color);
    return true;
}

} // namespace codec::internal
