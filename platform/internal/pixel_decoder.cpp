/*
 * Decodes screen-image pixels into opaque RGBA, in the same buffer. The constructor picks one Form
 * from the layout and colour source and precomputes what that form needs: nothing for BGRX, a
 * table of every value for 8- and 16-bit pixels, exact multiply-add-shift scales for other 32-bit
 * masks, and per-channel level tables otherwise. to_rgba dispatches on that form to row loops
 * specialised for pixel size and byte order. Every loop writes packed output over the input it
 * reads, and fits_in_place guarantees that writes stay behind reads.
 */
#include "platform/internal/pixel_decoder.h"

#include "platform/internal/pixel_rows.h"

#include "base/verify.h"

#include <algorithm>
#include <cstring>

namespace platform::internal {

static std::uint32_t opaque_rgba(std::uint32_t red, std::uint32_t green, std::uint32_t blue)
{
    // Red goes in the low byte and alpha 255 in the top byte.
    return red | green << 8 | blue << 16 | 0xFF000000u;
}

// round(level × 255 / top), halves up.
static std::uint8_t scaled_to_8_bits(std::uint32_t level, std::uint32_t top)
{
    // Example: level 16 of a 5-bit channel (top 31) gives (8160 + 31) / 62 = 132, and 16 × 255 /
    // 31 ≈ 131.6 rounds to 132.
    return std::uint8_t((2 * level * 255 + top) / (2 * top));
}

namespace {

// The channels as the conversion loops read them: copied into the loop's own object, so that
// the compiler need not reload them after each pixel it writes.
struct ChannelLookup {
    std::array<ChannelPlace, 3> places;
    std::array<std::uint8_t const*, 3> values;

    std::uint32_t operator()(std::uint32_t value) const
    {
        auto level = [&](std::size_t i) {
            // Each table has top + 1 entries, and the masked level never exceeds top.
            return values[i][(value >> places[i].shift) & places[i].top];
        };
        return opaque_rgba(level(0), level(1), level(2));
    }
};

struct ValueLookup {
    std::uint32_t const* table;

    // The table must have 2^bits_per_pixel entries so that every pixel value indexes inside it.
    std::uint32_t operator()(std::uint32_t value) const { return table[value]; }
};

// Four pixels at a time in the compiler's vector type (plain SSE2 on x86-64).
using FourWords = std::uint32_t __attribute__((vector_size(16)));

template <typename Word> Word byte_swapped(Word value)
{
    // For FourWords, the shifts and masks apply to each lane, so each of the four pixels is
    // swapped separately.
    return (value >> 24) | ((value >> 8) & 0xFF00) | ((value << 8) & 0xFF0000) | (value << 24);
}

// Pixel words by masks to R, G, B, A words, one or four at a time.
struct WordScaler {
    std::array<ChannelPlace, 3> places;
    std::array<PixelDecoder::Scale, 3> scales;

    template <typename Word> Word operator()(Word value) const
    {
        // value & 0 makes a zero of type Word, so the same code yields either one word or four
        // lanes, each with alpha 0xFF000000.
        Word rgba = (value & 0) | 0xFF000000u;
        for (std::size_t i = 0; i < 3; ++i) {
            Word level = (value >> places[i].shift) & places[i].top;
            // The scaled level lands in byte i: red in byte 0, green in 1, blue in 2. exact_scale
            // keeps factor × top + offset within 32 bits, so no lane overflows.
            rgba |= ((level * scales[i].factor + scales[i].offset) >> scales[i].shift) << (8 * i);
        }
        return rgba;
    }
};

ChannelLookup channel_lookup(std::array<ChannelPlace, 3> const& places,
                             std::array<std::vector<std::uint8_t>, 3> const& values)
{
    // The lookup points into the decoder's vectors and must not outlive them.
    return { places, { values[0].data(), values[1].data(), values[2].data() } };
}

} // namespace

PixelDecoder::Scale PixelDecoder::exact_scale(ChannelPlace const& place)
{
    std::int64_t const top = place.top;
    // This rounding matches scaled_to_8_bits, so the scale reproduces the table results exactly.
    auto rounded = [top](std::int64_t level) { return (510 * level + top) / (2 * top); };
    // For each shift the factors next to 255 × 2^shift / top; the offset must lie, for every
    // level, between the bounds that its result allows.
    for (int shift = 1; shift <= 24; ++shift) {
        std::int64_t const unit = std::int64_t(1) << shift;
        std::int64_t const nearest = (255 * unit + top / 2) / top;
        for (auto factor : { nearest, nearest - 1, nearest + 1 }) {
            std::int64_t low = 0, high = unit - 1;
            for (std::int64_t level = 0; level <= top && low <= high; ++level) {
                // least is the smallest offset that lifts (level × factor + offset) >> shift to
                // rounded(level); least + unit − 1 is the largest offset that stays below rounded
                // + 1. Intersecting these ranges over every level gives the offsets that work, and
                // the loop stops once the range is empty.
                auto least = rounded(level) * unit - level * factor;
                low = std::max(low, least);
                high = std::min(high, least + unit - 1);
            }
            // Example: a 1-bit channel (top 1) at shift 1 has unit 2 and factor 510; both levels
            // allow offsets 0 to 1, giving {510, 0, 1}, and (1 × 510 + 0) >> 1 = 255.
            if (factor > 0 && low <= high && factor * top + low <= 0xFFFFFFFF)
                return { std::uint32_t(factor), std::uint32_t(low), shift };
        }
    }
    // Every width from 1 to 16 bits has one.
    VERIFY_NOT_REACHED();
}

bool PixelDecoder::accepts(PixelLayout const& layout, ColourSource source)
{
    // With a colormap, the whole value indexes a table of 2^bits entries, so pixels are capped at
    // 16 bits (65536 entries).
    if (source == ColourSource::Colormap)
        return has_pixel_size(layout) && layout.bits_per_pixel <= 16;
    return has_channel_masks(layout);
}

PixelDecoder::PixelDecoder(PixelLayout const& layout, ColourSource source,
                           std::span<MapColour const> colormap)
    : m_layout(layout)
{
    VERIFY(accepts(layout, source));
    // m_form keeps its Bgrx default here, and no table is built.
    if (source == ColourSource::Masks && is_bgrx(layout))
        return;
    if (source == ColourSource::Colormap) {
        auto const value_count = std::size_t(1) << layout.bits_per_pixel;
        m_form = Form::ValueTable;
        // Entries with no colormap entry stay opaque black.
        m_value_table.assign(value_count, opaque_rgba(0, 0, 0));
        for (std::size_t value = 0; value < colormap.size() && value < value_count; ++value) {
            auto const& entry = colormap[value];
            m_value_table[value] = opaque_rgba(scaled_to_8_bits(entry.red, 0xFFFF),
                                               scaled_to_8_bits(entry.green, 0xFFFF),
                                               scaled_to_8_bits(entry.blue, 0xFFFF));
        }
        return;
    }

    std::uint32_t const masks[] = { layout.red_mask, layout.green_mask, layout.blue_mask };
    for (std::size_t i = 0; i < 3; ++i)
        m_places[i] = channel_place(masks[i]);
    // Only true colour at 32 bits is scaled arithmetically. Direct colour at 32 bits maps levels
    // through the colormap, so it falls through to the channel tables.
    if (source == ColourSource::Masks && layout.bits_per_pixel == 32) {
        m_form = Form::Scaled;
        for (std::size_t i = 0; i < 3; ++i)
            m_scales[i] = exact_scale(m_places[i]);
        return;
    }
    std::uint16_t MapColour::*const fields[] = { &MapColour::red, &MapColour::green,
                                                 &MapColour::blue };
    for (std::size_t i = 0; i < 3; ++i) {
        auto const top = m_places[i].top;
        auto& values = m_values[i];
        // The zero fill makes levels beyond the colormap give 0 in that channel.
        values.assign(std::size_t(top) + 1, 0);
        for (std::uint32_t level = 0; level <= top; ++level) {
            if (source == ColourSource::Masks)
                values[level] = scaled_to_8_bits(level, top);
            else if (level < colormap.size())
                values[level] = scaled_to_8_bits(colormap[level].*fields[i], 0xFFFF);
        }
    }
    m_form = Form::ChannelTables;
    // 24- and 32-bit pixels keep the per-channel tables, because a table of every value would need
    // up to 2^32 entries.
    if (layout.bits_per_pixel > 16)
        return;
    // Few enough values to decode each once: one look-up a pixel instead of three.
    m_form = Form::ValueTable;
    // At 16 bits this table has 65536 entries, each one filled by the channel lookup below.
    m_value_table.resize(std::size_t(1) << layout.bits_per_pixel);
    ChannelLookup const lookup = channel_lookup(m_places, m_values);
    for (std::size_t value = 0; value < m_value_table.size(); ++value)
        m_value_table[value] = lookup(std::uint32_t(value));
}

// Pixels smaller than 4 bytes are widened from the last one back, so that a packed pixel never
// overwrites one not read yet (a row is no longer than its packed row); 4-byte ones go forward,
// as their rows only move up.
template <std::size_t Bytes, bool MostSignificantFirst, typename Decode>
static void convert_rows(std::uint8_t* pixels, std::size_t width, std::size_t height,
                         std::size_t stride, Decode decode)
{
    // Reads the source pixel at row × stride + Bytes × column and writes its 4-byte result at 4 ×
    // (row × width + column).
    auto convert = [&](std::size_t row, std::size_t column) {
        auto word =
            decode(load_pixel<Bytes, MostSignificantFirst>(pixels + row * stride + Bytes * column));
        std::memcpy(pixels + 4 * (row * width + column), &word, 4);
    };
    if constexpr (Bytes < 4) {
        // Example: width 2, 2-byte pixels, stride 4. Pixel 1 of row 0 is read at bytes 2–3 before
        // pixel 0 writes bytes 0–3, and row 1, read at bytes 4–7, is converted before row 0 writes
        // bytes 4–7.
        for (std::size_t row = height; row-- > 0;)
            for (std::size_t column = width; column-- > 0;)
                convert(row, column);
    } else {
        // Going forward is valid because stride ≥ 4 × width puts every target at or before its
        // source.
        for (std::size_t row = 0; row < height; ++row)
            for (std::size_t column = 0; column < width; ++column)
                convert(row, column);
    }
}

template <std::size_t Bytes, typename Decode>
static void convert_rows_in_order(PixelLayout const& layout, std::uint8_t* pixels,
                                  std::size_t width, std::size_t height, std::size_t stride,
                                  Decode decode)
{
    // The byte order is known only at run time; each branch fixes it as a template constant.
    if (layout.most_significant_first)
        convert_rows<Bytes, true>(pixels, width, height, stride, decode);
    else
        convert_rows<Bytes, false>(pixels, width, height, stride, decode);
}

template <typename Word, bool MostSignificantFirst>
static void scale_words(WordScaler const& scale, std::uint8_t const* source, std::uint8_t* target)
{
    Word value;
    // memcpy reads the words without assuming the source is aligned.
    std::memcpy(&value, source, sizeof value);
    if constexpr (MostSignificantFirst)
        value = byte_swapped(value);
    value = scale(value);
    std::memcpy(target, &value, sizeof value);
}

// Rows only move up, and each load comes before the store that may overlap it.
template <bool MostSignificantFirst>
static void scale_word_rows(WordScaler const& scale, std::uint8_t* pixels, std::size_t width,
                            std::size_t height, std::size_t stride)
{
    for (std::size_t row = 0; row < height; ++row) {
        auto const* source = pixels + row * stride;
        auto* target = pixels + row * 4 * width;
        std::size_t i = 0;
        // Four pixels are converted at a time, and the rest one by one; each 16-byte load happens
        // before its store, which lies at or before the source.
        for (; i + 4 <= width; i += 4)
            scale_words<FourWords, MostSignificantFirst>(scale, source + 4 * i, target + 4 * i);
        for (; i < width; ++i)
            scale_words<std::uint32_t, MostSignificantFirst>(scale, source + 4 * i, target + 4 * i);
    }
}

void PixelDecoder::to_rgba(std::uint8_t* pixels, std::size_t width, std::size_t height,
                           std::size_t stride) const
{
    VERIFY(fits_in_place(m_layout, width, stride));
    ValueLookup const by_table { m_value_table.data() };
    switch (m_form) {
    case Form::Bgrx:
        return bgrx_rows_to_rgba(pixels, width, height, stride);
    case Form::ValueTable:
        // ValueTable is chosen only for 8- or 16-bit pixels, so every other case here is 16 bits.
        if (m_layout.bits_per_pixel == 8)
            return convert_rows_in_order<1>(m_layout, pixels, width, height, stride, by_table);
        return convert_rows_in_order<2>(m_layout, pixels, width, height, stride, by_table);
    case Form::Scaled: {
        WordScaler const scale { m_places, m_scales };
        if (m_layout.most_significant_first)
            return scale_word_rows<true>(scale, pixels, width, height, stride);
        return scale_word_rows<false>(scale, pixels, width, height, stride);
    }
    case Form::ChannelTables:
        // ChannelTables is used only for 24- or 32-bit pixels, so the other case is 4-byte pixels.
        if (m_layout.bits_per_pixel == 24)
            return convert_rows_in_order<3>(m_layout, pixels, width, height, stride,
                                            channel_lookup(m_places, m_values));
        return convert_rows_in_order<4>(m_layout, pixels, width, height, stride,
                                        channel_lookup(m_places, m_values));
    }
}

} // namespace platform::internal
