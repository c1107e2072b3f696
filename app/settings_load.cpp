/*
 * Assembles the settings record at start-up from the defaults, the settings file or a legacy
 * hotkey file, registry values and the session's login start, and tells whether the program starts
 * at login now. load_settings layers these in a fixed order, so a registry value overrides what
 * the file gave, and the autostart flag always comes from the session rather than from the file.
 */
#include "app/settings_load.h"

#include "app/settings_reader.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/unicode.h"

namespace quillmark {

namespace {

using platform::RegistryAccess;
using platform::RegistryRoot;

constexpr std::string_view legacy_file_name = "hotkey.txt";

std::optional<platform::RegistryValue> read_value(platform::RegistryKey const& key,
                                                  std::string_view name)
{
    auto value = key.query_value(name);
    // A failed query and an absent value both come out as nothing, so callers treat them alike.
    return value ? *value : std::nullopt;
}

void apply_registry_values(Settings& settings)
{
    // The key is opened twice, once for the texts and once for the number, as the setup
    // program and the installer expect of each other.
    if (auto key = platform::open_registry_key(RegistryRoot::CurrentUser, settings_key,
                                               RegistryAccess::Read)) {
        if (auto value = read_value(*key, hotkey_value_name)) {
            // A value that does not read as text leaves the field as it was.
            if (auto text = platform::registry_value_text(*value))
                settings.hotkey = std::move(*text);
        }
        if (auto value = read_value(*key, screenshots_value_name)) {
            if (auto text = platform::registry_value_text(*value))
                settings.folder = std::move(*text);
        }
    }
    if (auto key = platform::open_registry_key(RegistryRoot::CurrentUser, settings_key,
                                               RegistryAccess::Read)) {
        if (auto value = read_value(*key, telemetry_value_name)) {
            // Any non-zero number turns statistics on, e.g. 2 counts as on.
            if (auto number = platform::registry_value_number(*value))
                settings.telemetry = *number != 0;
        }
    }
}

} // namespace

std::optional<std::string> read_legacy_hotkey(LegacyHotkeyPlaces const& places)
{
    auto text =
        platform::read_text_file(platform::join_path(places.settings_dir, legacy_file_name));
    if (!text) {
        auto beside = places.program_path
                          ? platform::with_file_name(*places.program_path, legacy_file_name)
                          : std::string(legacy_file_name);
        text = platform::read_text_file(beside);
    }
    // Only "33" after trimming maps to "PageUp"; other content, e.g. "34", gives nothing and the
    // hotkey stays as it was.
    if (text && platform::trim_white_space(*text) == "33")
        return "PageUp";
    return std::nullopt;
}

Settings load_settings()
{
    auto settings = default_settings();
    auto dir = settings_dir();
    // A file that reads but is rejected still keeps the legacy file out, since the else runs only
    // when the read fails.
    if (auto text = platform::read_text_file(platform::join_path(dir, settings_file_name))) {
        if (auto read = read_settings_text(*text))
            settings = std::move(*read);
    } else {
        auto program = platform::own_program_path();
        // When the program's own path cannot be found, the path is unknown and the legacy file is
        // looked for in the current folder.
        LegacyHotkeyPlaces places { dir, program ? std::optional(*program) : std::nullopt };
        if (auto hotkey = read_legacy_hotkey(places))
            settings.hotkey = std::move(*hotkey);
    }
    apply_registry_values(settings);
    settings.autostart = autostart_now();
    return settings;
}

bool autostart_now()
{
    // The Run value alone does not start anything here: the desktop starts the autostart entry,
    // which the user may have removed or switched off with the desktop's own tools.
    return platform::login_start_command(run_value_name).has_value();
}

} // namespace quillmark
