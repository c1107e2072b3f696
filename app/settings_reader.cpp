#include "app/settings_reader.h"

#include "framework/json_reader_texts.h"

#include <array>
#include <optional>
#include <vector>

namespace quillmark {

namespace {

using Json = nlohmann::json;
using Member = std::pair<std::string, Json>;

// What the reader needs of a member's value: primitives whole, containers only as their kind.
// Copying a container whole would recurse once per nesting level.
Json shallow(Json const& value)
{
    if (value.is_array())
        return Json::array();
    if (value.is_object())
        return Json::object();
    return value;
}

std::unexpected<std::string> invalid_length(std::size_t length)
{
    return fail(framework::invalid_length_text(
        length, std::string(settings_expecting_text()) + " with 4 elements"));
}

Result<Settings> read_elements(Json const& array)
{
    if (array.size() < 3 || array.size() > 4)
        return invalid_length(array.size());
    Settings settings;
    settings.hotkey = TRY(framework::read_string(array[0]));
    settings.folder = TRY(framework::read_string(array[1]));
    settings.autostart = TRY(framework::read_boolean(array[2]));
    if (array.size() == 4)
        settings.telemetry = TRY(framework::read_boolean(array[3]));
    return settings;
}

// Reads a known member into its slot; a second one is a duplicate.
template <typename T>
Result<> read_once(std::optional<T>& slot, std::string const& key, Json const& value,
                   Result<T> (*read)(Json const&))
{
    if (slot)
        return fail(framework::duplicate_field_text(key));
    slot = TRY(read(value));
    return {};
}

// Reads members in the order they were written, duplicates included.
Result<Settings> read_members(std::vector<Member> const& members)
{
    std::optional<std::string> hotkey;
    std::optional<std::string> folder;
    std::optional<bool> autostart;
    std::optional<bool> telemetry;
    for (auto const& [key, value] : members) {
        if (key == "hotkey")
            TRY(read_once(hotkey, key, value, framework::read_string));
        else if (key == "folder")
            TRY(read_once(folder, key, value, framework::read_string));
        else if (key == "autostart")
            TRY(read_once(autostart, key, value, framework::read_boolean));
        else if (key == "telemetry")
            TRY(read_once(telemetry, key, value, framework::read_boolean));
    }
    auto missing = [](std::string_view key) { return fail(framework::missing_field_text(key)); };
    if (!hotkey)
        return missing("hotkey");
    if (!folder)
        return missing("folder");
    if (!autostart)
        return missing("autostart");
    return Settings { std::move(*hotkey), std::move(*folder), *autostart,
                      telemetry.value_or(false) };
}

} // namespace

std::string_view settings_expecting_text()
{
    return "struct Settings";
}

Result<Settings> read_settings_value(Json const& value)
{
    if (value.is_array())
        return read_elements(value);
    if (!value.is_object())
        return fail(framework::invalid_type_text(value, settings_expecting_text()));
    std::vector<Member> members;
    for (auto const& [key, member] : value.items())
        members.emplace_back(key, shallow(member));
    return read_members(members);
}

Result<Settings> read_settings_text(std::string_view text)
{
    // The JSON reader would skip a byte-order mark; the settings file must not have one.
    if (text.starts_with("\xEF\xBB\xBF"))
        return fail("expected value at line 1 column 1");

    // The parsed object keeps only the last of repeated keys, so the top-level members are
    // collected in order as they are read.
    std::vector<Member> members;
    std::optional<std::string> pending_key;
    auto collect = [&](int depth, Json::parse_event_t event, Json& parsed) {
        if (depth != 1)
            return true;
        if (event == Json::parse_event_t::key) {
            pending_key = parsed.get<std::string>();
        } else if (pending_key && (event == Json::parse_event_t::value ||
                                   event == Json::parse_event_t::object_end ||
                                   event == Json::parse_event_t::array_end)) {
            members.emplace_back(std::move(*pending_key), shallow(parsed));
            pending_key.reset();
        }
        return true;
    };
    auto value = Json::parse(text.begin(), text.end(), collect, /* allow_exceptions */ false);
    // The JSON reader stops at a NUL byte as if the text ended there; JSON text never holds one.
    if (value.is_discarded() || text.find('\0') != std::string_view::npos)
        return fail("the settings text is not one JSON value");
    if (value.is_object())
        return read_members(members);
    return read_settings_value(value);
}

} // namespace quillmark
