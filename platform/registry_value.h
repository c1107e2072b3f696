#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The two registry roots the store keeps, each in a file of its own.
enum class RegistryRoot {
    CurrentUser,  // HKEY_CURRENT_USER
    LocalMachine, // HKEY_LOCAL_MACHINE
};

// Registry value types with their Windows numbers. A value of any other number is kept too
// (cast the number to RegistryType).
enum class RegistryType : std::uint32_t {
    None = 0,
    String = 1,         // REG_SZ
    ExpandString = 2,   // REG_EXPAND_SZ
    Binary = 3,         // REG_BINARY
    Dword = 4,          // REG_DWORD (little-endian)
    DwordBigEndian = 5, // REG_DWORD_BIG_ENDIAN
    MultiString = 7,    // REG_MULTI_SZ
    Qword = 11,         // REG_QWORD
};

// A typed value with its exact data bytes. Texts are UTF-16LE with the terminating NUL counted,
// as Windows stores them.
struct RegistryValue {
    RegistryType type = RegistryType::None;
    std::vector<std::uint8_t> data;

    bool operator==(RegistryValue const&) const = default;
};

// A REG_SZ value holding UTF-8 text as UTF-16LE plus a terminating NUL.
RegistryValue registry_text_value(std::string_view text);

// A REG_DWORD value of four little-endian bytes.
RegistryValue registry_dword_value(std::uint32_t number);

// The value as text when it reads as text: REG_SZ, REG_EXPAND_SZ (taken literally) or
// REG_MULTI_SZ. The UTF-16 data (an odd last byte dropped) is converted with unpaired
// surrogates replaced by U+FFFD, trailing NULs are removed and, for REG_MULTI_SZ, every other
// NUL becomes a line feed. An empty text is text. Nothing for other types.
std::optional<std::string> registry_value_text(RegistryValue const& value);

// The value as a 32-bit number when it reads as one: REG_DWORD of exactly four bytes
// (little-endian) or REG_DWORD_BIG_ENDIAN of exactly four bytes (big-endian). Nothing for any
// other type or size.
std::optional<std::uint32_t> registry_value_number(RegistryValue const& value);

// UTF-16LE bytes of units, as stored in text values.
std::vector<std::uint8_t> utf16le_bytes(std::u16string_view units);

// UTF-16 units of little-endian bytes; an odd last byte is dropped.
std::u16string utf16le_units(std::vector<std::uint8_t> const& bytes);

} // namespace platform
