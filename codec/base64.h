#pragma once

#include "base/result.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace codec {

// Standard base64 ("A"-"Z", "a"-"z", "0"-"9", "+", "/") with "=" padding to a multiple of four.
std::string base64_encode(std::span<std::uint8_t const> bytes);

// Decodes strict canonical standard base64: the length is a multiple of four, a last group of
// two or three symbols is completed by "==" or "=", "=" stands nowhere else, and the unused bits
// of the last symbol are zero. Whitespace, "-", "_" and any other byte are invalid. An empty
// text gives no bytes. Fails with, checked in this order:
// - "Invalid symbol {byte}, offset {offset}." when the length leaves remainder 1 on division by
//   four and the last byte is neither a symbol nor "=" (that last byte is reported);
// - "Invalid symbol {byte}, offset {offset}." for the first byte outside the alphabet or the
//   first "=" out of place (byte value in decimal, zero-based offset);
// - "Invalid input length: {length}" when the last group holds a single symbol;
// - "Invalid padding" when "=" is missing from the last group or too few of them stand there;
// - "Invalid last symbol {byte}, offset {offset}." when the last symbol's unused bits are set.
Result<std::vector<std::uint8_t>> base64_decode(std::string_view text);

} // namespace codec
