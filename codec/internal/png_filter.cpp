#include "codec/internal/png_filter.h"

#include "base/verify.h"

#include <cstring>
#include <type_traits>

namespace codec::internal {

namespace {

enum FilterType : std::uint8_t { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };

}

// The absolute value of a byte read as signed, which is the smaller of it and its negation.
static inline std::uint8_t magnitude(std::uint8_t value)
{
    auto negated = std::uint8_t(-value);
    return value < negated ? value : negated;
}

// Computed in 16 bits, which is enough and lets the vector lanes stay narrow.
static inline std::uint8_t paeth_predictor(std::uint8_t a, std::uint8_t b, std::uint8_t c)
{
    auto pa = std::int16_t(b - c);
    auto pb = std::int16_t(a - c);
    auto pc = std::int16_t(pa + pb);
    pa = pa < 0 ? std::int16_t(-pa) : pa;
    pb = pb < 0 ? std::int16_t(-pb) : pb;
    pc = pc < 0 ? std::int16_t(-pc) : pc;
    auto b_or_c = pb <= pc ? b : c;
    return pa <= pb && pa <= pc ? a : b_or_c;
}

static inline std::uint8_t average_predictor(std::uint8_t a, std::uint8_t b)
{
    return std::uint8_t((a + b) >> 1);
}

// The sums of magnitudes of all five filters' output, in one pass over the row. The first Bpp
// bytes have no left neighbour (it counts as zero). After them the loop carries no dependency
// from byte to byte, so the compiler vectorises it; the sums of each 256-byte stretch fit 16 bits,
// which keeps the vector lanes narrow.
template <unsigned Bpp>
static void measure_filters(std::uint8_t const* x, std::uint8_t const* p, std::size_t n,
                            std::uint32_t (&sums)[5])
{
    std::uint32_t none = 0, sub = 0, up = 0, average = 0, paeth = 0;
    for (std::size_t i = 0; i < Bpp; ++i) {
        none += magnitude(x[i]);
        sub += magnitude(x[i]);
        up += magnitude(std::uint8_t(x[i] - p[i]));
        average += magnitude(std::uint8_t(x[i] - (p[i] >> 1)));
        paeth += magnitude(std::uint8_t(x[i] - p[i]));
    }
    constexpr std::size_t stretch = 256;
    for (std::size_t start = Bpp; start < n; start += stretch) {
        auto end = n - start < stretch ? n : start + stretch;
        std::uint16_t none_part = 0, sub_part = 0, up_part = 0, average_part = 0, paeth_part = 0;
        for (auto i = start; i < end; ++i) {
            std::uint8_t v = x[i], a = x[i - Bpp], b = p[i], c = p[i - Bpp];
            none_part += magnitude(v);
            sub_part += magnitude(std::uint8_t(v - a));
            up_part += magnitude(std::uint8_t(v - b));
            average_part += magnitude(std::uint8_t(v - average_predictor(a, b)));
            paeth_part += magnitude(std::uint8_t(v - paeth_predictor(a, b, c)));
        }
        none += none_part;
        sub += sub_part;
        up += up_part;
        average += average_part;
        paeth += paeth_part;
    }
    sums[None] = none;
    sums[Sub] = sub;
    sums[Up] = up;
    sums[Average] = average;
    sums[Paeth] = paeth;
}

template <unsigned Bpp>
static void apply_filter(unsigned type, std::uint8_t const* x, std::uint8_t const* p, std::size_t n,
                         std::uint8_t* out)
{
    switch (type) {
    case None:
        std::memcpy(out, x, n);
        return;
    case Sub:
        for (std::size_t i = 0; i < Bpp; ++i)
            out[i] = x[i];
        for (std::size_t i = Bpp; i < n; ++i)
            out[i] = std::uint8_t(x[i] - x[i - Bpp]);
        return;
    case Up:
        for (std::size_t i = 0; i < n; ++i)
            out[i] = std::uint8_t(x[i] - p[i]);
        return;
    case Average:
        for (std::size_t i = 0; i < Bpp; ++i)
            out[i] = std::uint8_t(x[i] - (p[i] >> 1));
        for (std::size_t i = Bpp; i < n; ++i)
            out[i] = std::uint8_t(x[i] - average_predictor(x[i - Bpp], p[i]));
        return;
    case Paeth:
        for (std::size_t i = 0; i < Bpp; ++i)
            out[i] = std::uint8_t(x[i] - p[i]);
        for (std::size_t i = Bpp; i < n; ++i)
            out[i] = std::uint8_t(x[i] - paeth_predictor(x[i - Bpp], p[i], p[i - Bpp]));
        return;
    }
}

template <unsigned Bpp>
static void filter_adaptive(std::uint8_t const* x, std::uint8_t const* p, std::size_t n,
                            std::uint8_t* out)
{
    std::uint32_t sums[5];
    measure_filters<Bpp>(x, p, n, sums);
    unsigned best = None;
    for (unsigned type = Sub; type <= Paeth; ++type) {
        if (sums[type] < sums[best])
            best = type;
    }
    out[0] = std::uint8_t(best);
    apply_filter<Bpp>(best, x, p, n, out + 1);
}

RowFilter::RowFilter(std::size_t row_bytes, unsigned bytes_per_pixel)
    : m_row_bytes(row_bytes), m_bytes_per_pixel(bytes_per_pixel),
      m_zero_row(new std::uint8_t[row_bytes]())
{
    VERIFY(bytes_per_pixel >= 1 && bytes_per_pixel <= 8 && bytes_per_pixel != 5 &&
           bytes_per_pixel != 7);
}

// Calls work with the bytes per pixel as a compile-time constant, which the filters are
// specialised on.
template <typename Work> static void with_pixel_bytes(unsigned bytes_per_pixel, Work&& work)
{
    switch (bytes_per_pixel) {
    case 1:
        return work(std::integral_constant<unsigned, 1>());
    case 2:
        return work(std::integral_constant<unsigned, 2>());
    case 3:
        return work(std::integral_constant<unsigned, 3>());
    case 4:
        return work(std::integral_constant<unsigned, 4>());
    case 6:
        return work(std::integral_constant<unsigned, 6>());
    case 8:
        return work(std::integral_constant<unsigned, 8>());
    }
    VERIFY_NOT_REACHED();
}

void RowFilter::filter(std::uint8_t const* row, std::uint8_t const* previous, std::uint8_t* out)
{
    auto const* above = previous ? previous : m_zero_row.get();
    with_pixel_bytes(m_bytes_per_pixel,
                     [&](auto bpp) { filter_adaptive<bpp()>(row, above, m_row_bytes, out); });
}

void RowFilter::filter_alone(std::uint8_t const* row, std::uint8_t* out)
{
    out[0] = Sub;
    with_pixel_bytes(m_bytes_per_pixel, [&](auto bpp) {
        apply_filter<bpp()>(Sub, row, nullptr, m_row_bytes, out + 1);
    });
}

} // namespace codec::internal
