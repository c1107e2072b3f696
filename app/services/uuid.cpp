/*
 * Makes random version-4 UUID text and checks whether a text has one of the accepted UUID forms.
 * new_uuid_v4 draws 16 random bytes, stamps the version and variant bits and writes them as
 * lower-case hex, while is_uuid_text picks a form by length or prefix and checks the 36-character
 * hyphenated shape.
 */
#include "app/services/uuid.h"

#include "platform/random.h"

#include <algorithm>
#include <array>

namespace quillmark::services {

Result<std::string> new_uuid_v4()
{
    std::array<std::uint8_t, 16> bytes {};
    TRY(platform::fill_random(bytes));
    // The high nibble of byte 6 becomes 4 (0xA7 gives 0x47), and the top two bits of byte 8 become
    // 10 (0xFF gives 0xBF).
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant

    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 split 4, 2, 2, 2 and 6 bytes, which is 8-4-4-4-12
        // hex digits.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

static bool is_hex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

static bool is_hyphenated(std::string_view text)
{
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The hyphens sit at 8, 13, 18 and 23, and every other place needs a hex digit in either
        // case.
        bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen_place ? text[i] != '-' : !is_hex(text[i]))
            return false;
    }
    return true;
}

bool is_uuid_text(std::string_view text)
{
    if (text.size() == 32)
        return std::all_of(text.begin(), text.end(), is_hex);
    if (text.size() == 38 && text.front() == '{' && text.back() == '}')
        return is_hyphenated(text.substr(1, 36));
    // The prefix must match case-sensitively, and is_hyphenated rejects anything but 36 characters
    // after it.
    if (text.starts_with("urn:uuid:"))
        return is_hyphenated(text.substr(9));
    return is_hyphenated(text);
}

} // namespace quillmark::services
