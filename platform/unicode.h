#pragma once

#include <string>
#include <string_view>

namespace platform {

// True when bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8 text, each ill-formed sequence replaced by U+FFFD. Paths and other byte
// strings from the system become text this way.
std::string to_utf8_lossy(std::string_view bytes);

// UTF-8 text as UTF-16 code units (ill-formed input is converted as by to_utf8_lossy first).
std::u16string utf8_to_utf16(std::string_view text);

// UTF-16 code units as UTF-8 text, each unpaired surrogate replaced by U+FFFD.
std::string utf16_to_utf8_lossy(std::u16string_view units);

// Text without the Unicode white space (the White_Space property) at its start and end.
std::string_view trim_white_space(std::string_view text);

} // namespace platform
