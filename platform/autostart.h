#pragma once

#include "base/result.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Login autostart entries: XDG autostart desktop files in $XDG_CONFIG_HOME/autostart (default
// $HOME/.config/autostart), which the desktop session starts at login. An entry there wins over
// one of the same name in the "autostart" folders of $XDG_CONFIG_DIRS (default /etc/xdg). The
// registry store keeps them in step with the values of the user's Run key.

// The entry file of a name: the name with every byte outside A-Z, a-z, 0-9, "_" and "-"
// written as "%XX", then ".desktop". Nothing when the config folder cannot be found.
std::optional<std::string> autostart_entry_path(std::string_view name);

// Whether the session starts the entry of a name at login: the entry file found first (the
// user's, then those of $XDG_CONFIG_DIRS in their order) reads as a desktop entry and says
// neither Hidden=true (deleted) nor X-GNOME-Autostart-enabled=false (switched off). False when
// there is none, or the one found cannot be read.
bool autostart_entry_enabled(std::string_view name);

// Writes (or replaces) the user's entry that starts command_line at login. The command line
// follows the Windows rules of a Run value: the program, in double quotes when it holds blanks,
// then arguments split and unquoted as the Windows C runtime does. A command line with no words
// disables the entry instead. A failure leaves the user's entry as it was; its text is the
// system's ("No such file or directory" when the config folder cannot be found).
Result<> write_autostart_entry(std::string_view name, std::string_view command_line);

// Makes sure that nothing of the name starts at login: when one of $XDG_CONFIG_DIRS would start
// without the user's entry, the user's entry becomes one with Hidden=true; else the user's entry
// is removed. Nothing to remove is success. A failure leaves the user's entry as it was; its text
// is the system's ("No such file or directory" when an entry must be hidden and the config folder
// cannot be found).
Result<> disable_autostart_entry(std::string_view name);

// The words of a Windows command line (the rules above).
std::vector<std::string> split_command_line(std::string_view command_line);

// A text as a desktop-entry string value: "\", line breaks and tabs escaped.
std::string desktop_string_value(std::string_view text);

// The Exec value of a desktop entry that starts exactly these words: each word quoted where the
// desktop-entry rules require it, "%" doubled, then escaped as a desktop-entry string.
std::string desktop_exec_value(std::vector<std::string> const& words);

} // namespace platform
