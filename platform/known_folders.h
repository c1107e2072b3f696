#pragma once

#include <optional>
#include <string>

namespace platform {

enum class KnownFolder {
    // Per-user application data: $XDG_DATA_HOME, else $HOME/.local/share.
    LocalAppData,
    // The user's documents folder: XDG_DOCUMENTS_DIR from user-dirs.dirs in the config folder
    // (the same file and rules GLib reads). Absent when that file does not name one.
    Documents,
    // The user's desktop folder: XDG_DESKTOP_DIR from user-dirs.dirs, else $HOME/Desktop.
    Desktop,
    // The user's home folder: $HOME.
    Profile,
    // Per-user configuration: $XDG_CONFIG_HOME, else $HOME/.config.
    Config,
};

// The folder's path, or nothing when the system cannot give it (no absolute value in the
// environment variables above), so that callers' fallbacks apply. Read afresh on every call.
std::optional<std::string> known_folder(KnownFolder folder);

} // namespace platform
