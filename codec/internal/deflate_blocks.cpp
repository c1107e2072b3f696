#include "codec/internal/deflate_blocks.h"

#include "base/verify.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace codec::internal {

namespace {

// Reads bits least significant first. Past the end it supplies zero bits, and position() then
// tells how far it ran over.
class BitReader {
  public:
    explicit BitReader(std::span<std::uint8_t const> data) : m_data(data) {}

    // Makes at least 56 bits available.
    void refill()
    {
        if (m_next + 8 <= m_data.size()) {
            std::uint64_t word;
            std::memcpy(&word, m_data.data() + m_next, 8);
            m_buffer |= word << m_count;
            m_next += (63 - m_count) >> 3;
            m_count |= 56;
            return;
        }
        while (m_count <= 56) {
            std::uint64_t byte = m_next < m_data.size() ? m_data[m_next] : 0;
            m_buffer |= byte << m_count;
            ++m_next;
            m_count += 8;
        }
    }

    std::uint32_t peek(unsigned bits) const
    {
        return std::uint32_t(m_buffer & ((std::uint64_t(1) << bits) - 1));
    }
    void consume(unsigned bits)
    {
        m_buffer >>= bits;
        m_count -= bits;
    }
    std::uint32_t take(unsigned bits)
    {
        auto value = peek(bits);
        consume(bits);
        return value;
    }

    unsigned available() const { return m_count; }
    std::uint64_t position() const { return std::uint64_t(m_next) * 8 - m_count; }
    bool overran() const { return position() > std::uint64_t(m_data.size()) * 8; }

    // Moves to a byte position, dropping what is buffered.
    void seek_byte(std::uint64_t byte)
    {
        m_next = byte;
        m_buffer = 0;
        m_count = 0;
    }

  private:
    std::span<std::uint8_t const> m_data;
    std::uint64_t m_next = 0;
    std::uint64_t m_buffer = 0;
    unsigned m_count = 0;
};

constexpr unsigned max_code_length = 15;
constexpr unsigned table_bits = 11;

enum class Kind : std::uint8_t { Literal, Length, EndOfBlock, Distance, Invalid };

// A decoded code: its symbol, what it stands for, and how many bits it takes together with the
// extra bits that follow it.
struct Step {
    std::uint16_t symbol = 0;
    Kind kind = Kind::Invalid;
    std::uint8_t bits = 0;
};

using Classify = Step (*)(unsigned symbol);

constexpr std::uint8_t length_extra_bits[29] = { 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0 };
constexpr std::uint8_t distance_extra_bits[30] = { 0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                   4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                   9, 9, 10, 10, 11, 11, 12, 12, 13, 13 };

Step literal_length_step(unsigned symbol)
{
    if (symbol < 256)
        return { std::uint16_t(symbol), Kind::Literal, 0 };
    if (symbol == 256)
        return { std::uint16_t(symbol), Kind::EndOfBlock, 0 };
    if (symbol < 286)
        return { std::uint16_t(symbol), Kind::Length, length_extra_bits[symbol - 257] };
    return { std::uint16_t(symbol), Kind::Invalid, 0 };
}

Step distance_step(unsigned symbol)
{
    if (symbol < 30)
        return { std::uint16_t(symbol), Kind::Distance, distance_extra_bits[symbol] };
    return { std::uint16_t(symbol), Kind::Invalid, 0 };
}

Step code_length_step(unsigned symbol)
{
    return { std::uint16_t(symbol), Kind::Literal, 0 };
}

// A canonical Huffman code: a direct table for codes up to table_bits long, and the counts and
// sorted symbols for decoding longer codes bit by bit.
class HuffmanCode {
  public:
    // Builds the code from the code length of each symbol (0: unused). False when the lengths
    // over-subscribe the code.
    bool build(std::uint8_t const* lengths, unsigned symbols, Classify classify)
    {
        m_classify = classify;
        std::memset(m_counts, 0, sizeof m_counts);
        for (unsigned s = 0; s < symbols; ++s)
            ++m_counts[lengths[s]];
        m_counts[0] = 0;
        int left = 1;
        std::uint16_t offsets[max_code_length + 2] = {};
        for (unsigned length = 1; length <= max_code_length; ++length) {
            left = left * 2 - m_counts[length];
            if (left < 0)
                return false;
            offsets[length + 1] = std::uint16_t(offsets[length] + m_counts[length]);
        }
        for (unsigned s = 0; s < symbols; ++s) {
            if (lengths[s] != 0)
                m_sorted[offsets[lengths[s]]++] = std::uint16_t(s);
        }

        // Entries of zero bits send the decoder the slow way: longer codes, or none at all.
        std::fill(std::begin(m_table), std::end(m_table), Step {});
        unsigned code = 0;
        unsigned index = 0;
        for (unsigned length = 1; length <= table_bits; ++length) {
            for (unsigned i = 0; i < m_counts[length]; ++i, ++code, ++index) {
                // Codes are sent most significant bit first; the table is indexed by the bits
                // as they arrive.
                unsigned reversed = 0;
                for (unsigned bit = 0; bit < length; ++bit)
                    reversed |= ((code >> bit) & 1) << (length - 1 - bit);
                auto step = classify(m_sorted[index]);
                step.bits = std::uint8_t(step.bits + length);
                for (unsigned fill = reversed; fill < (1u << table_bits); fill += 1u << length)
                    m_table[fill] = step;
            }
            code <<= 1;
        }
        return true;
    }

    // Decodes one code and steps over it and its extra bits. Needs max_code_length plus the
    // extra bits available.
    Step decode(BitReader& bits) const
    {
        auto step = m_table[bits.peek(table_bits)];
        if (step.bits == 0) [[unlikely]]
            step = decode_slowly(bits);
        bits.consume(step.bits);
        return step;
    }

  private:
    Step decode_slowly(BitReader const& bits) const
    {
        auto window = bits.peek(max_code_length);
        int code = 0;
        int first = 0;
        int index = 0;
        for (unsigned length = 1; length <= max_code_length; ++length) {
            code |= int((window >> (length - 1)) & 1);
            int count = m_counts[length];
            if (code - first < count) {
                auto step = m_classify(m_sorted[index + code - first]);
                step.bits = std::uint8_t(step.bits + length);
                return step;
            }
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return Step {};
    }

    Step m_table[1u << table_bits];
    std::uint16_t m_counts[max_code_length + 1];
    std::uint16_t m_sorted[288];
    Classify m_classify = nullptr;
};

struct BlockCodes {
    HuffmanCode literal_length;
    HuffmanCode distance;
};

} // namespace

static bool build_fixed_codes(BlockCodes& codes)
{
    std::uint8_t lengths[288];
    std::memset(lengths, 8, 144);
    std::memset(lengths + 144, 9, 112);
    std::memset(lengths + 256, 7, 24);
    std::memset(lengths + 280, 8, 8);
    std::uint8_t distances[30];
    std::memset(distances, 5, sizeof distances);
    return codes.literal_length.build(lengths, 288, literal_length_step) &&
           codes.distance.build(distances, 30, distance_step);
}

static bool read_dynamic_codes(BitReader& bits, BlockCodes& codes)
{
    bits.refill();
    auto literal_count = bits.take(5) + 257;
    auto distance_count = bits.take(5) + 1;
    auto length_code_count = bits.take(4) + 4;
    if (literal_count > 286 || distance_count > 30)
        return false;

    static constexpr std::uint8_t order[19] = { 16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                11, 4,  12, 3, 13, 2, 14, 1, 15 };
    std::uint8_t length_code_lengths[19] = {};
    // All 19 take 57 bits, one more than a refill promises.
    for (unsigned i = 0; i < length_code_count; ++i) {
        if (i % 16 == 0)
            bits.refill();
        length_code_lengths[order[i]] = std::uint8_t(bits.take(3));
    }
    HuffmanCode length_code;
    if (!length_code.build(length_code_lengths, 19, code_length_step))
        return false;

    std::uint8_t lengths[286 + 30] = {};
    unsigned total = literal_count + distance_count;
    for (unsigned i = 0; i < total;) {
        bits.refill();
        auto step = length_code.decode(bits);
        if (step.kind == Kind::Invalid)
            return false;
        auto symbol = step.symbol;
        if (symbol < 16) {
            lengths[i++] = std::uint8_t(symbol);
            continue;
        }
        std::uint8_t value = 0;
        unsigned repeat = 0;
        if (symbol == 16) {
            if (i == 0)
                return false;
            value = lengths[i - 1];
            repeat = 3 + bits.take(2);
        } else if (symbol == 17) {
            repeat = 3 + bits.take(3);
        } else {
            repeat = 11 + bits.take(7);
        }
        if (i + repeat > total)
            return false;
        std::memset(lengths + i, value, repeat);
        i += repeat;
    }
    return codes.literal_length.build(lengths, literal_count, literal_length_step) &&
           codes.distance.build(lengths + literal_count, distance_count, distance_step);
}

// Steps over the codes of one block up to its end-of-block code. Refills only when the next code
// might not be buffered, so that several codes share one refill.
static bool skip_codes(BitReader& bits, BlockCodes const& codes)
{
    constexpr unsigned literal_length_bits = max_code_length + 5;
    constexpr unsigned distance_bits = max_code_length + 13;
    for (;;) {
        if (bits.available() < literal_length_bits) {
            bits.refill();
            // Past the end the reader supplies zero bits, which may decode as codes forever.
            if (bits.overran())
                return false;
        }
        auto step = codes.literal_length.decode(bits);
        if (step.kind == Kind::Literal)
            continue;
        if (step.kind != Kind::Length)
            return step.kind == Kind::EndOfBlock;
        if (bits.available() < distance_bits) {
            bits.refill();
            if (bits.overran())
                return false;
        }
        if (codes.distance.decode(bits).kind != Kind::Distance)
            return false;
    }
}

static bool skip_stored(BitReader& bits, std::uint64_t stream_size)
{
    bits.refill();
    bits.consume((8 - bits.position() % 8) % 8);
    auto length = bits.take(16);
    auto complement = bits.take(16);
    if ((length ^ complement) != 0xFFFF)
        return false;
    auto next = bits.position() / 8 + length;
    if (next > stream_size)
        return false;
    bits.seek_byte(next);
    return true;
}

std::optional<FinalBlock> find_final_block(std::span<std::uint8_t const> stream)
{
    BitReader bits(stream);
    auto codes = std::make_unique_for_overwrite<BlockCodes>();
    for (;;) {
        bits.refill();
        auto header_bit = bits.position();
        auto is_final = bits.take(1) != 0;
        auto type = bits.take(2);
        bool ok = false;
        if (type == 0)
            ok = skip_stored(bits, stream.size());
        else if (type == 1)
            ok = build_fixed_codes(*codes) && skip_codes(bits, *codes);
        else if (type == 2)
            ok = read_dynamic_codes(bits, *codes) && skip_codes(bits, *codes);
        if (!ok || bits.overran())
            return std::nullopt;
        if (is_final) {
            auto end_bit = bits.position();
            if (std::uint64_t(stream.size()) * 8 - end_bit >= 8)
                return std::nullopt;
            return FinalBlock { header_bit, end_bit };
        }
    }
}

std::size_t continue_deflate_stream(std::uint8_t* stream, std::size_t size)
{
    auto final_block = find_final_block({ stream, size });
    VERIFY(final_block.has_value());
    stream[final_block->header_bit / 8] &= std::uint8_t(~(1u << (final_block->header_bit % 8)));
    auto used_bits = unsigned(final_block->end_bit % 8);
    if (used_bits != 0)
        stream[size - 1] &= std::uint8_t((1u << used_bits) - 1);
    // The stored block's three header bits (not final, type 0) are zero; when they do not fit in
    // the last byte they start one of their own.
    if (used_bits == 0 || 8 - used_bits < 3)
        stream[size++] = 0;
    static constexpr std::uint8_t empty_length[] = { 0x00, 0x00, 0xFF, 0xFF };
    std::copy(std::begin(empty_length), std::end(empty_length), stream + size);
    return size + sizeof empty_length;
}

} // namespace codec::internal
