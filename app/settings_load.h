#pragma once

#include "app/settings.h"

#include <optional>
#include <string>

namespace quillmark {

// Builds the settings record at start-up, each layer starting from what the one before left:
//   1. default_settings();
//   2. "settings.json" in settings_dir(), read as UTF-8 text with read_settings_text: a record
//      it accepts replaces the whole record, a rejected one is dropped (defaults stay);
//   3. only when that file cannot be read (missing, unreadable, not UTF-8): the legacy
//      "hotkey.txt" (read_legacy_hotkey);
//   4. the registry values "Hotkey" and "Screenshots" that read as text, and "Telemetry" that
//      reads as a 32-bit number (on when not 0), under HKEY_CURRENT_USER settings_key;
//   5. autostart: autostart_now().
// Never fails: a layer that cannot be read changes nothing.
Settings load_settings();

// Whether the session would start the program at login now: the Run value exists and reads as
// text, and its login autostart entry is enabled (platform::login_start_command). The desktop's
// own tools may switch the entry off or on, or delete it, at any time.
bool autostart_now();

// Where the legacy hotkey file is looked for: first in the settings folder, then beside the
// program file, or as "hotkey.txt" in the current folder when the program's path is unknown.
struct LegacyHotkeyPlaces {
    std::string settings_dir;
    std::optional<std::string> program_path;
};

// "PageUp" when the first readable "hotkey.txt" (valid UTF-8) holds "33" between white space;
// nothing for any other content or when neither place can be read.
std::optional<std::string> read_legacy_hotkey(LegacyHotkeyPlaces const& places);

} // namespace quillmark
