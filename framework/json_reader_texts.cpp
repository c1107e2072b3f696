/*
 * Reproduces, for both nlohmann JSON types, the refusal wording of a typed JSON reader, so a
 * record read from a page argument or from a file fails with the same text. found_text names the
 * value found, with reader_quoted for strings and float_text for floating numbers. invalid_type_of
 * joins that name with what was expected, and string_of and boolean_of check the type before
 * reading. The public overloads each instantiate one shared template, so both types are worded
 * identically.
 */
#include "framework/json_reader_texts.h"

#include "base/verify.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace framework {

// A text in double quotes, escaped as the reader escapes it.
static std::string reader_quoted(std::string_view text)
{
    std::string out = "\"";
    // Each byte is examined alone as unsigned, so UTF-8 bytes of 0x80 and above pass through
    // unchanged; only ASCII controls and DEL are escaped.
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\0':
            out += "\\0";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            if (c < 0x20 || c == 0x7f) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u{%x}", c);
                out += escape;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

// A number as the reader prints it: the shortest digits that read back as the same number,
// written out in full (no exponent) and always with a decimal point.
static std::string float_text(double number)
{
    if (std::isnan(number))
        return "NaN";
    if (std::isinf(number))
        return number < 0 ? "-inf" : "inf";
    char buffer[32];
    // Scientific format without a precision gives the shortest digits that read back exactly, e.g.
    // 1234.5 becomes "1.2345e+03".
    auto written =
        std::to_chars(std::begin(buffer), std::end(buffer), number, std::chars_format::scientific);
    VERIFY(written.ec == std::errc());
    // "-d.ddde+XX": the digits with the point after the first, times ten to the exponent.
    std::string_view scientific(buffer, written.ptr);
    auto e = scientific.find('e');
    VERIFY(e != std::string_view::npos);
    std::string out;
    std::string digits;
    // Keeps the sign in out and drops the point, so digits holds only the significant digits:
    // "-1.2345" gives "-" and "12345".
    for (char c : scientific.substr(0, e)) {
        if (c == '-')
            out += c;
        else if (c != '.')
            digits += c;
    }
    auto exponent_text = scientific.substr(e + 1);
    bool negative_exponent = exponent_text.starts_with('-');
    // to_chars always writes a sign before the exponent, as in e+03, so the first character is
    // dropped whether it is + or -.
    exponent_text.remove_prefix(1);
    int exponent = 0;
    auto parsed = std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(),
                                  exponent);
    VERIFY(parsed.ec == std::errc());
    // whole_digits counts the digits before the point: 1.2345e+03 gives 4 and "1234.5"; 1e+20
    // gives 21 and "1" with twenty zeros and ".0"; 1.5e-03 gives -2 and "0.0015"; zero, "0e+00",
    // gives "0.0".
    auto whole_digits = (negative_exponent ? -exponent : exponent) + 1;
    auto count = static_cast<int>(digits.size());
    if (whole_digits <= 0)
        out += "0." + std::string(-whole_digits, '0') + digits;
    else if (whole_digits >= count)
        out += digits + std::string(whole_digits - count, '0') + ".0";
    else
        out += digits.substr(0, whole_digits) + "." + digits.substr(whole_digits);
    return out;
}

// What was found, as the reader names it. Both JSON types share the value kinds.
template <typename Value>
static std::string found_text(Value const& value)
{
    using Kind = typename Value::value_t;
    // Switching on the stored kind lets signed and unsigned integers share one wording; dump()
    // prints them as JSON writes them, e.g. "integer `-5`".
    switch (value.type()) {
    case Kind::null:
        return "null";
    case Kind::boolean:
        return std::string("boolean `") + (value.template get<bool>() ? "true" : "false") + "`";
    case Kind::number_integer:
    case Kind::number_unsigned:
        return "integer `" + value.dump() + "`";
    case Kind::number_float:
        return "floating point `" + float_text(value.template get<double>()) + "`";
    case Kind::string:
        return "string " + reader_quoted(value.template get_ref<std::string const&>());
    case Kind::array:
        return "sequence";
    case Kind::object:
        return "map";
    case Kind::binary:
    // Both fall out of the switch to the text below.
    case Kind::discarded:
        break;
    }
    // Neither comes out of reading JSON text.
    return "unexpected value";
}

template <typename Value>
static std::string invalid_type_of(Value const& value, std::string_view expected)
{
    return "invalid type: " + found_text(value) + ", expected " + std::string(expected);
}

template <typename Value>
static Result<std::string> string_of(Value const& value)
{
    // A non-string fails with e.g. "invalid type: integer `3`, expected a string".
    if (!value.is_string())
        return fail(invalid_type_of(value, "a string"));
    return value.template get<std::string>();
}

template <typename Value>
static Result<bool> boolean_of(Value const& value)
{
    // A non-boolean such as null fails with "invalid type: null, expected a boolean".
    if (!value.is_boolean())
        return fail(invalid_type_of(value, "a boolean"));
    return value.template get<bool>();
}

std::string invalid_type_text(Json const& value, std::string_view expected)
{
    return invalid_type_of(value, expected);
}

std::string invalid_type_text(nlohmann::json const& value, std::string_view expected)
{
    return invalid_type_of(value, expected);
}

std::string invalid_length_text(std::size_t length, std::string_view expected)
{
    return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

std::string missing_field_text(std::string_view key)
{
    return "missing field `" + std::string(key) + "`";
}

std::string duplicate_field_text(std::string_view key)
{
    return "duplicate field `" + std::string(key) + "`";
}

Result<std::string> read_string(Json const& value)
{
    return string_of(value);
}

Result<std::string> read_string(nlohmann::json const& value)
{
    return string_of(value);
}

Result<bool> read_boolean(Json const& value)
{
    return boolean_of(value);
}

Result<bool> read_boolean(nlohmann::json const& value)
{
    return boolean_of(value);
}

} // namespace framework
