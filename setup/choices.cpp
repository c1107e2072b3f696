/*
 * Reads and writes the setup page's choices as JSON, accepting either an object or a positional
 * array. Both forms go through read_fields, which asks a lookup for each field by its index. The
 * reading of each field and its error texts are therefore shared between the two forms.
 */
#include "setup/choices.h"

#include "framework/json_reader_texts.h"

#include <array>
#include <string_view>

namespace quillmark_setup {

static constexpr std::array<std::string_view, 5> keys { "install", "hotkey", "folder",
                                                          "autostart", "telemetry" };

// The five fields from their values in key order; a missing telemetry is false.
template <typename Lookup>
static Result<Choices> read_fields(Lookup field)
{
    Choices choices;
    choices.install = TRY(framework::read_string(*TRY(field(0))));
    choices.hotkey = TRY(framework::read_string(*TRY(field(1))));
    choices.folder = TRY(framework::read_string(*TRY(field(2))));
    choices.autostart = TRY(framework::read_boolean(*TRY(field(3))));
    // Any failure to find field 4 leaves telemetry false, whether that is a missing key or a
    // four-element array.
    auto telemetry = field(4);
    if (telemetry)
        choices.telemetry = TRY(framework::read_boolean(**telemetry));
    return choices;
}

Result<Choices> read_choices(framework::Json const& value)
{
    if (value.is_object()) {
        return read_fields([&](std::size_t index) -> Result<framework::Json const*> {
            auto found = value.find(keys[index]);
            if (found == value.end())
                return fail(framework::missing_field_text(keys[index]));
            return &*found;
        });
    }
    if (value.is_array()) {
        // An array of six or more elements fails before any field is read.
        if (value.size() > keys.size())
            return fail(framework::invalid_length_text(value.size(), "fewer elements in array"));
        return read_fields([&](std::size_t index) -> Result<framework::Json const*> {
            // A short array fails at the first missing index; an array of three elements gives
            // invalid length 3.
            if (index >= value.size())
                return fail(framework::invalid_length_text(
                    index, "struct Choices with 5 elements"));
            return &value[index];
        });
    }
    return fail(framework::invalid_type_text(value, "struct Choices"));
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
