#pragma once

#include "base/result.h"
#include "framework/json.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace framework {

// The messages of the typed JSON reader that programs hold their records to, so that a record
// read from a page argument or from a file is refused in the same words. Those that look at a
// value take either JSON type: the bridge's `Json` or a plain `nlohmann::json`.

// "invalid type: <what was found>, expected <expected>". What was found is named "null",
// "boolean `true`", "integer `-5`", "floating point `1.5`" (always with a decimal point and
// never with an exponent: `1.0`, `100000000000000000000.0`), string "a\"b" (in double quotes,
// with the escapes \" \\ \0 \t \r \n, other control characters and DEL as \u{1f}),
// "sequence" or "map".
std::string invalid_type_text(Json const& value, std::string_view expected);
std::string invalid_type_text(nlohmann::json const& value, std::string_view expected);

// "invalid length <length>, expected <expected>".
std::string invalid_length_text(std::size_t length, std::string_view expected);

// "missing field `<key>`".
std::string missing_field_text(std::string_view key);

// "duplicate field `<key>`".
std::string duplicate_field_text(std::string_view key);

// The text of a string value, or the invalid-type text that expects "a string".
Result<std::string> read_string(Json const& value);
Result<std::string> read_string(nlohmann::json const& value);

// A boolean value, or the invalid-type text that expects "a boolean".
Result<bool> read_boolean(Json const& value);
Result<bool> read_boolean(nlohmann::json const& value);

} // namespace framework
