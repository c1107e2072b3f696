/*
 * Converts between bytes, UTF-8 and UTF-16 around one strict decoder, decode_one, which accepts
 * only well-formed sequences. Lossy conversion copies what decodes and replaces each maximal
 * ill-formed prefix, as measured by ill_formed_length, with one U+FFFD. utf8_to_utf16 first makes
 * its input well-formed in that way, and trimming walks the text with the same decoder.
 */
#include "platform/unicode.h"

#include <cstdint>
#include <optional>

namespace platform {

namespace {

constexpr char32_t replacement_character = 0xFFFD;

struct Decoded {
    char32_t code_point;
    std::size_t length;
};

// Decodes one well-formed sequence at the start of bytes, or nothing when it is ill-formed.
std::optional<Decoded> decode_one(std::string_view bytes)
{
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    // Callers pass non-empty bytes, because the first byte is read unchecked.
    std::uint8_t lead = byte(0);
    if (lead < 0x80)
        return Decoded { lead, 1 };
    std::size_t length;
    char32_t code_point;
    char32_t minimum;
    // C0 and C1 could only start overlong two-byte forms, and F5 to FF could only start values
    // above U+10FFFF, so all of them are rejected here.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code_point = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code_point = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code_point = lead & 0x07;
        minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    if (bytes.size() < length)
        return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return std::nullopt;
        code_point = (code_point << 6) | (byte(i) & 0x3F);
    }
    // This range check catches what the lead byte alone cannot: E0 80 80 decodes to 0, below
    // 0x800; ED A0 80 gives the surrogate D800; F4 90 80 80 gives 0x110000.
    if (code_point < minimum || code_point > 0x10FFFF ||
        (code_point >= 0xD800 && code_point <= 0xDFFF))
        return std::nullopt;
    return Decoded { code_point, length };
}

// The length of the maximal ill-formed prefix that one U+FFFD replaces: the lead byte and
// the continuation bytes that could still have belonged to it.
std::size_t ill_formed_length(std::string_view bytes)
{
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    std::uint8_t lead = byte(0);
    std::size_t expected = lead >= 0xF0 && lead <= 0xF4 ? 4
                           : lead >= 0xE0               ? 3
                           : lead >= 0xC2               ? 2
                                                        : 1;
    // Bytes 80 to C1 form a prefix of their own. Leads F5 to FF reach this line with expected 3
    // through the chain above, so they need the second test.
    if (expected == 1 || lead > 0xF4)
        return 1;
    std::size_t i = 1;
    for (; i < expected && i < bytes.size(); ++i) {
        std::uint8_t next = byte(i);
        std::uint8_t low = 0x80, high = 0xBF;
        // Only the second byte has narrowed bounds, matching what decode_one's range check
        // rejects. For example, E0 80 stops at i = 1, so E0 alone is replaced and 80 gets its own
        // U+FFFD; E2 82 41 returns 2 and keeps the 41.
        if (i == 1) {
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
            else if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        }
        if (next < low || next > high)
            break;
    }
    return i;
}

// Expects a scalar value no greater than U+10FFFF; nothing here checks that.
void append_utf8(std::string& out, char32_t code_point)
{
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

bool is_white_space(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

} // namespace

bool is_valid_utf8(std::string_view bytes)
{
    while (!bytes.empty()) {
        auto decoded = decode_one(bytes);
        if (!decoded)
            return false;
        bytes.remove_prefix(decoded->length);
    }
    return true;
}

std::string to_utf8_lossy(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        if (auto decoded = decode_one(bytes)) {
            out.append(bytes.substr(0, decoded->length));
            bytes.remove_prefix(decoded->length);
        } else {
            append_utf8(out, replacement_character);
            bytes.remove_prefix(ill_formed_length(bytes));
        }
    }
    return out;
}

std::u16string utf8_to_utf16(std::string_view text)
{
    std::string valid = to_utf8_lossy(text);
    std::u16string out;
    out.reserve(valid.size());
    std::string_view rest = valid;
    while (!rest.empty()) {
        auto decoded = decode_one(rest);
        // decode_one cannot fail on the lossy output, and this unchecked dereference relies on
        // that.
        rest.remove_prefix(decoded->length);
        char32_t c = decoded->code_point;
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else {
            // For example, U+1F600 minus 0x10000 is 0xF600, which gives D83D and then DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 | (c >> 10));
            out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
        }
    }
    return out;
}

std::string utf16_to_utf8_lossy(std::u16string_view units)
{
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            append_utf8(out, replacement_character);
        } else {
            append_utf8(out, unit);
        }
    }
    return out;
}

std::string_view trim_white_space(std::string_view text)
{
    // Decode forwards, remembering where the last non-white character ended.
    std::size_t start = text.size();
    std::size_t end = 0;
    std::size_t position = 0;
    while (position < text.size()) {
        auto decoded = decode_one(text.substr(position));
        std::size_t length = decoded ? decoded->length : 1;
        // start keeps the value text.size() until a non-white character is found; an ill-formed
        // byte counts as one non-white character.
        if (!decoded || !is_white_space(decoded->code_point)) {
            if (start == text.size())
                start = position;
            end = position + length;
        }
        position += length;
    }
    // Empty or all-white text gives an empty view at the end of text.
    if (start == text.size())
        return text.substr(text.size());
    return text.substr(start, end - start);
}

} // namespace platform
