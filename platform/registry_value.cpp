/*
 * Converts RegistryValue data to and from the texts and numbers it holds. Text data is UTF-16LE
 * with a terminating NUL, and DWORDs are four bytes in either byte order.
 */
#include "platform/registry_value.h"

#include "platform/unicode.h"

namespace platform {

std::vector<std::uint8_t> utf16le_bytes(std::u16string_view units)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t unit : units) {
        // Low byte first, so u'A' becomes 41 00.
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

std::u16string utf16le_units(std::vector<std::uint8_t> const& bytes)
{
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // An odd final byte has no partner and is ignored.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        units += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    return units;
}

RegistryValue registry_text_value(std::string_view text)
{
    auto units = utf8_to_utf16(text);
    // The terminating NUL is stored in the data, so "A" becomes 41 00 00 00.
    units += u'\0';
    return { RegistryType::String, utf16le_bytes(units) };
}

RegistryValue registry_dword_value(std::uint32_t number)
{
    return { RegistryType::Dword,
             { static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
               static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24) } };
}

std::optional<std::string> registry_value_text(RegistryValue const& value)
{
    if (value.type != RegistryType::String && value.type != RegistryType::ExpandString &&
        value.type != RegistryType::MultiString)
        return std::nullopt;
    auto text = utf16_to_utf8_lossy(utf16le_units(value.data));
    // Every trailing NUL is dropped. A multi-string's inner NULs become line feeds, so "a\0b\0\0"
    // reads as "a\nb".
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    if (value.type == RegistryType::MultiString) {
        for (char& c : text) {
            if (c == '\0')
                c = '\n';
        }
    }
    return text;
}

std::optional<std::uint32_t> registry_value_number(RegistryValue const& value)
{
    if (value.data.size() != 4)
        return std::nullopt;
    auto const& d = value.data;
    if (value.type == RegistryType::Dword)
        return d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<std::uint32_t>(d[3]) << 24);
    if (value.type == RegistryType::DwordBigEndian)
        return d[3] | (d[2] << 8) | (d[1] << 16) | (static_cast<std::uint32_t>(d[0]) << 24);
    return std::nullopt;
}

} // namespace platform
