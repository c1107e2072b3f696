#include "codec/base64.h"

#include <algorithm>
#include <array>

namespace codec {

static constexpr char alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
static constexpr std::uint8_t invalid = 0xFF;
static constexpr char pad = '=';

static constexpr auto symbol_values = [] {
    std::array<std::uint8_t, 256> values {};
    values.fill(invalid);
    for (unsigned i = 0; i < 64; ++i)
        values[std::uint8_t(alphabet[i])] = std::uint8_t(i);
    return values;
}();

// The value of a symbol shifted into its place of a 24-bit group; invalid bytes set bit 24.
static constexpr std::uint32_t invalid_flag = 1u << 24;
static constexpr auto make_group_table(unsigned shift)
{
    std::array<std::uint32_t, 256> table {};
    for (unsigned byte = 0; byte < 256; ++byte)
        table[byte] = symbol_values[byte] == invalid ? invalid_flag
                                                     : std::uint32_t(symbol_values[byte]) << shift;
    return table;
}
static constexpr auto group_0 = make_group_table(18);
static constexpr auto group_1 = make_group_table(12);
static constexpr auto group_2 = make_group_table(6);
static constexpr auto group_3 = make_group_table(0);

// Two symbols per 12 bits, so that three bytes take two look-ups.
static constexpr auto symbol_pairs = [] {
    std::array<std::array<char, 2>, 4096> pairs {};
    for (unsigned i = 0; i < 4096; ++i)
        pairs[i] = { alphabet[i >> 6], alphabet[i & 63] };
    return pairs;
}();

static std::string invalid_symbol_text(std::uint8_t byte, std::size_t offset)
{
    return "Invalid symbol " + std::to_string(byte) + ", offset " + std::to_string(offset) + ".";
}

static std::string invalid_length_text(std::size_t length)
{
    return "Invalid input length: " + std::to_string(length);
}

static std::string invalid_last_symbol_text(std::uint8_t byte, std::size_t offset)
{
    return "Invalid last symbol " + std::to_string(byte) + ", offset " + std::to_string(offset) +
           ".";
}

static std::string invalid_padding_text()
{
    return "Invalid padding";
}

std::string base64_encode(std::span<std::uint8_t const> bytes)
{
    std::string text;
    auto const length = (bytes.size() + 2) / 3 * 4;
    // The callback returns the length itself: libstdc++ 12 may hand it a larger size than asked.
    text.resize_and_overwrite(length, [&](char* out, std::size_t) {
        auto const* in = bytes.data();
        auto whole = bytes.size() / 3;
        for (std::size_t i = 0; i < whole; ++i, in += 3, out += 4) {
            std::uint32_t group =
                (std::uint32_t(in[0]) << 16) | (std::uint32_t(in[1]) << 8) | in[2];
            auto const& high = symbol_pairs[group >> 12];
            auto const& low = symbol_pairs[group & 0xFFF];
            out[0] = high[0];
            out[1] = high[1];
            out[2] = low[0];
            out[3] = low[1];
        }
        auto rest = bytes.size() - whole * 3;
        if (rest != 0) {
            std::uint32_t group = std::uint32_t(in[0]) << 16;
            if (rest == 2)
                group |= std::uint32_t(in[1]) << 8;
            out[0] = alphabet[group >> 18];
            out[1] = alphabet[(group >> 12) & 63];
            out[2] = rest == 2 ? alphabet[(group >> 6) & 63] : pad;
            out[3] = pad;
        }
        return length;
    });
    return text;
}

static bool is_symbol(std::uint8_t byte)
{
    return symbol_values[byte] != invalid;
}

// Decodes complete groups of four symbols, none of them "=", and appends their bytes. The output
// grows a stretch at a time, so that a text refused early has not had its whole size touched.
static Result<> decode_groups(std::string_view text, std::vector<std::uint8_t>& bytes)
{
    constexpr std::size_t stretch = 64 * 1024 * 4;
    for (std::size_t start = 0; start < text.size(); start += stretch) {
        auto length = std::min(stretch, text.size() - start);
        auto old_size = bytes.size();
        bytes.resize(old_size + length / 4 * 3);
        auto const* in = reinterpret_cast<std::uint8_t const*>(text.data()) + start;
        auto* out = bytes.data() + old_size;
        for (std::size_t offset = 0; offset < length; offset += 4, in += 4, out += 3) {
            auto group = group_0[in[0]] | group_1[in[1]] | group_2[in[2]] | group_3[in[3]];
            if (group & invalid_flag) [[unlikely]] {
                for (unsigned i = 0;; ++i) {
                    if (!is_symbol(in[i]))
                        return fail(invalid_symbol_text(in[i], start + offset + i));
                }
            }
            out[0] = std::uint8_t(group >> 16);
            out[1] = std::uint8_t(group >> 8);
            out[2] = std::uint8_t(group);
        }
    }
    return {};
}

// Decodes the last one to four bytes, which may hold the padding, and appends their bytes.
static Result<> decode_last_group(std::string_view text, std::size_t start,
                                  std::vector<std::uint8_t>& bytes)
{
    std::uint32_t values[4] = {};
    unsigned symbols = 0;
    unsigned pads = 0;
    std::size_t first_pad = 0;
    std::uint8_t last_symbol = 0;
    for (auto offset = start; offset < text.size(); ++offset) {
        auto byte = std::uint8_t(text[offset]);
        if (byte == pad) {
            // "=" may follow only two or three symbols of the group.
            if (offset - start < 2)
                return fail(invalid_symbol_text(byte, offset));
            if (pads++ == 0)
                first_pad = offset;
            continue;
        }
        if (pads != 0)
            return fail(invalid_symbol_text(pad, first_pad));
        if (!is_symbol(byte))
            return fail(invalid_symbol_text(byte, offset));
        last_symbol = byte;
        values[symbols++] = symbol_values[byte];
    }
    if (symbols < 2)
        return fail(invalid_length_text(start + symbols));
    if ((symbols + pads) % 4 != 0)
        return fail(invalid_padding_text());

    auto group = (values[0] << 18) | (values[1] << 12) | (values[2] << 6) | values[3];
    auto byte_count = symbols * 6 / 8;
    auto unused_bits = group & (0xFFFFFFu >> (byte_count * 8));
    if (unused_bits != 0)
        return fail(invalid_last_symbol_text(last_symbol, start + symbols - 1));
    for (unsigned i = 0; i < byte_count; ++i)
        bytes.push_back(std::uint8_t(group >> (16 - 8 * i)));
    return {};
}

Result<std::vector<std::uint8_t>> base64_decode(std::string_view text)
{
    std::vector<std::uint8_t> bytes;
    if (text.empty())
        return bytes;

    // A stray last byte such as a line feed is reported before anything in front of it.
    auto remainder = text.size() % 4;
    if (remainder == 1) {
        auto last = std::uint8_t(text.back());
        if (last != pad && !is_symbol(last))
            return fail(invalid_symbol_text(last, text.size() - 1));
    }

    // The last group, complete or not, may carry padding and is decoded apart.
    auto groups_length = text.size() - remainder - (remainder == 0 ? 4 : 0);
    bytes.reserve(groups_length / 4 * 3 + 3);
    TRY(decode_groups(text.substr(0, groups_length), bytes));
    TRY(decode_last_group(text, groups_length, bytes));
    return bytes;
}

} // namespace codec
