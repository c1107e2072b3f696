#pragma once

#include "platform/registry.h"

#include <string>
#include <string_view>

namespace quillmark {

// The settings record.
struct Settings {
    std::string hotkey;
    std::string folder;
    bool autostart = false;
    bool telemetry = false;

    bool operator==(Settings const&) const = default;
};

// Where the settings live besides "settings.json": HKEY_CURRENT_USER values that the setup
// program and the installer also write.
constexpr std::string_view settings_key = "Software\\Quillmark";
constexpr std::string_view hotkey_value_name = "Hotkey";           // REG_SZ
constexpr std::string_view screenshots_value_name = "Screenshots"; // REG_SZ
constexpr std::string_view telemetry_value_name = "Telemetry";     // REG_DWORD 0 or 1
// Its presence (as text), with its enabled login autostart entry, means "start at login".
constexpr std::string_view run_key = platform::user_run_key;
constexpr std::string_view run_value_name = "Quillmark";

constexpr std::string_view settings_file_name = "settings.json";

// The Run value that starts a program file at login: the quoted path, then " --tray".
std::string run_command_line(std::string_view program_path);

// The defaults: hotkey "PrintScreen", the folder <Documents>/Quillmark/Screenshots (the home
// folder when there is no documents folder, a relative Quillmark/Screenshots when there is
// neither), autostart and telemetry off.
Settings default_settings();

// The "Quillmark" folder in the per-user data folder ($XDG_DATA_HOME, ~/.local/share), or
// ./Quillmark when that cannot be found. Computed afresh on each call; not created.
std::string settings_dir();

// The bytes of "settings.json": six lines joined by line feeds, no final line feed, strings
// escaped as JSON requires and written as UTF-8, e.g.
//   {
//     "hotkey": "PrintScreen",
//     "folder": "/home/user/Documents/Quillmark/Screenshots",
//     "autostart": false,
//     "telemetry": false
//   }
std::string settings_to_json(Settings const& settings);

// A text as a JSON string literal by the same rules: " and \ escaped with a backslash, \b \t
// \n \f \r, other characters below U+0020 as \u00xx (lower-case hex), the rest as itself.
std::string json_string_literal(std::string_view text);

} // namespace quillmark
