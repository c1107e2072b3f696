#include "setup/choices.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace quillmark_setup {

static constexpr std::array<std::string_view, 5> keys { "install", "hotkey", "folder",
                                                          "autostart", "telemetry" };

// A text as the reader quotes it in its messages: in double quotes, with escapes.
static std::string reader_quoted(std::string_view text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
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

// What the reader found, as its messages name it.
static std::string unexpected(framework::Json const& value)
{
    switch (value.type()) {
    case framework::Json::value_t::null:
        return "null";
    case framework::Json::value_t::boolean:
        return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case framework::Json::value_t::number_integer:
        return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case framework::Json::value_t::number_unsigned:
        return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case framework::Json::value_t::number_float: {
        double number = value.get<double>();
        auto text = value.dump();
        if (std::isfinite(number) && text.find_first_of(".eE") == std::string::npos)
            text += ".0";
        return "floating point `" + text + "`";
    }
    case framework::Json::value_t::string:
        return "string " + reader_quoted(value.get_ref<std::string const&>());
    case framework::Json::value_t::array:
        return "sequence";
    case framework::Json::value_t::object:
        return "map";
    case framework::Json::value_t::binary:
    case framework::Json::value_t::discarded:
        break;
    }
    return "unit value";
}

static std::string invalid_type_text(framework::Json const& value, std::string_view expected)
{
    return "invalid type: " + unexpected(value) + ", expected " + std::string(expected);
}

static Result<std::string> read_text(framework::Json const& value)
{
    if (!value.is_string())
        return fail(invalid_type_text(value, "a string"));
    return value.get<std::string>();
}

static Result<bool> read_flag(framework::Json const& value)
{
    if (!value.is_boolean())
        return fail(invalid_type_text(value, "a boolean"));
    return value.get<bool>();
}

// The five fields from their values in key order; a missing telemetry is false.
template <typename Lookup>
static Result<Choices> read_fields(Lookup field)
{
    Choices choices;
    choices.install = TRY(read_text(*TRY(field(0))));
    choices.hotkey = TRY(read_text(*TRY(field(1))));
    choices.folder = TRY(read_text(*TRY(field(2))));
    choices.autostart = TRY(read_flag(*TRY(field(3))));
    auto telemetry = field(4);
    if (telemetry)
        choices.telemetry = TRY(read_flag(**telemetry));
    return choices;
}

Result<Choices> read_choices(framework::Json const& value)
{
    if (value.is_object()) {
        return read_fields([&](std::size_t index) -> Result<framework::Json const*> {
            auto found = value.find(keys[index]);
            if (found == value.end())
                return fail("missing field `" + std::string(keys[index]) + "`");
            return &*found;
        });
    }
    if (value.is_array()) {
        if (value.size() > keys.size())
            return fail("invalid length " + std::to_string(value.size()) +
                        ", expected fewer elements in array");
        return read_fields([&](std::size_t index) -> Result<framework::Json const*> {
            if (index >= value.size())
                return fail("invalid length " + std::to_string(index) +
                            ", expected struct Choices with 5 elements");
            return &value[index];
        });
    }
    return fail(invalid_type_text(value, "struct Choices"));
}

framework::Json choices_json(Choices const& choices)
{
    return {
        { "install", choices.install },     { "hotkey", choices.hotkey },
        { "folder", choices.folder },       { "autostart", choices.autostart },
        { "telemetry", choices.telemetry },
    };
}

} // namespace quillmark_setup
