/*
 * Checks the registry value helpers: building REG_SZ and REG_DWORD payloads from text and numbers,
 * and reading any value back as text or as a 32-bit number. Each value pairs a type tag with raw
 * bytes; text is stored as little-endian UTF-16 ending in a NUL unit, and a DWORD as four bytes.
 * The reading tests are tables of cases run under SCOPED_TRACE, so a failure names the case that
 * broke.
 */
#include "platform/registry_value.h"

#include <gtest/gtest.h>

using platform::RegistryType;
using platform::RegistryValue;

namespace {

// Wraps UTF-16 units as a value of the given type by their little-endian bytes, so cases can state
// payloads as text. NUL units reach the bytes only when the view counts them, which is why cases
// that need inner or extra NULs build a std::u16string with an explicit length.
RegistryValue utf16(RegistryType type, std::u16string_view units)
{
    return { type, platform::utf16le_bytes(units) };
}

} // namespace

TEST(RegistryValue, StoresTextAsUtf16WithItsNul)
{
    // Two bytes per unit, low byte first, then two zero bytes for the terminating NUL, so "Hi"
    // gives six bytes.
    EXPECT_EQ(platform::registry_text_value("Hi"),
              (RegistryValue { RegistryType::String, { 'H', 0, 'i', 0, 0, 0 } }));
    // Empty text still carries its NUL, so the payload is two zero bytes rather than none.
    EXPECT_EQ(platform::registry_text_value(""),
              (RegistryValue { RegistryType::String, { 0, 0 } }));
    // A two-byte UTF-8 sequence becomes one UTF-16 unit, 0x041F, stored as 0x1F and then 0x04.
    EXPECT_EQ(platform::registry_text_value("\xD0\x9F"),
              (RegistryValue { RegistryType::String, { 0x1F, 0x04, 0, 0 } }));
    // DWORDs are stored little-endian: 0x01020304 becomes 4, 3, 2, 1.
    EXPECT_EQ(platform::registry_dword_value(0x01020304),
              (RegistryValue { RegistryType::Dword, { 4, 3, 2, 1 } }));
}

TEST(RegistryValue, ReadsAsTextByTheRegistryRules)
{
    struct Case {
        char const* what;
        RegistryValue value;
        std::optional<std::string> text;
    };
    // Built by appending, since a lone high surrogate can't be written inside a char16_t literal;
    // the NUL appended last then marks the end of the text.
    std::u16string lone_surrogate = u"a";
    lone_surrogate += static_cast<char16_t>(0xD800);
    lone_surrogate += u'\0';
    // Trailing NUL units are dropped but inner ones are kept, and a dangling odd byte is ignored.
    // A bad surrogate becomes the three-byte replacement, REG_EXPAND_SZ comes back unexpanded,
    // REG_MULTI_SZ joins its strings with newlines, and non-string types give no text.
    Case const cases[] = {
        { "REG_SZ", utf16(RegistryType::String, u"PageUp\0"), "PageUp" },
        { "REG_SZ without NUL", utf16(RegistryType::String, u"PageUp"), "PageUp" },
        { "REG_SZ with extra NULs", utf16(RegistryType::String, std::u16string(u"ab\0\0\0", 5)),
          "ab" },
        { "REG_SZ inner NUL kept", utf16(RegistryType::String, std::u16string(u"a\0b\0", 4)),
          std::string("a\0b", 3) },
        { "empty REG_SZ", utf16(RegistryType::String, std::u16string(u"\0", 1)), "" },
        { "no data", RegistryValue { RegistryType::String, {} }, "" },
        { "odd last byte", RegistryValue { RegistryType::String, { 'a', 0, 'b' } }, "a" },
        { "unpaired surrogate", utf16(RegistryType::String, lone_surrogate), "a\xEF\xBF\xBD" },
        { "REG_EXPAND_SZ literal", utf16(RegistryType::ExpandString, u"%USERPROFILE%\\x\0"),
          "%USERPROFILE%\\x" },
        { "REG_MULTI_SZ", utf16(RegistryType::MultiString, std::u16string(u"a\0b\0\0", 5)),
          "a\nb" },
        { "REG_DWORD", platform::registry_dword_value(1), std::nullopt },
        { "REG_BINARY", RegistryValue { RegistryType::Binary, { 'a', 0, 0, 0 } }, std::nullopt },
        { "REG_NONE", RegistryValue { RegistryType::None, { 'a', 0, 0, 0 } }, std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::registry_value_text(c.value), c.text);
    }
}

TEST(RegistryValue, ReadsAsANumberOnlyFromFourByteDwords)
{
    struct Case {
        char const* what;
        RegistryValue value;
        std::optional<std::uint32_t> number;
    };
    // Only the two DWORD types with exactly four bytes give a number. The same bytes 1, 2, 3, 4
    // read as 0x04030201 or 0x01020304 depending on the type, while any other length, a QWORD,
    // binary data or a string gives nothing.
    Case const cases[] = {
        { "REG_DWORD 1", platform::registry_dword_value(1), 1 },
        { "REG_DWORD 5", platform::registry_dword_value(5), 5 },
        { "REG_DWORD 0", platform::registry_dword_value(0), 0 },
        { "REG_DWORD little-endian", RegistryValue { RegistryType::Dword, { 1, 2, 3, 4 } },
          0x04030201 },
        { "REG_DWORD_BIG_ENDIAN", RegistryValue { RegistryType::DwordBigEndian, { 1, 2, 3, 4 } },
          0x01020304 },
        { "REG_DWORD of 3 bytes", RegistryValue { RegistryType::Dword, { 1, 0, 0 } },
          std::nullopt },
        { "REG_DWORD of 8 bytes", RegistryValue { RegistryType::Dword, { 1, 0, 0, 0, 0, 0, 0, 0 } },
          std::nullopt },
        { "REG_QWORD", RegistryValue { RegistryType::Qword, { 1, 0, 0, 0, 0, 0, 0, 0 } },
          std::nullopt },
        { "REG_BINARY of 4", RegistryValue { RegistryType::Binary, { 1, 0, 0, 0 } }, std::nullopt },
        { "REG_SZ", platform::registry_text_value("1"), std::nullopt },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::registry_value_number(c.value), c.number);
    }
}
