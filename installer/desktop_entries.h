#pragma once

#include "base/result.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

// The program's launchers: freedesktop desktop entries in the machine's applications folder and
// on the desktop user's desktop. Their Exec program is what they point at, and their
// StartupWMClass is the class the program's windows carry, so that a launcher and the windows
// it opened group together.

namespace installer {

// The program an entry file starts: the first word of its Exec value. Nothing when the file
// cannot be read or has no Exec value.
std::optional<std::string> desktop_entry_program(std::string const& path);

// Writes a new entry: "Quillmark" starting program (no arguments) in folder, with the icon
// beside it. executable marks the file as a launcher the user trusts (for entries on the
// desktop).
enum class EntryMode { Plain, Executable };
Result<> write_desktop_entry(std::string const& path, std::string const& program,
                             std::string const& folder, EntryMode mode);

// The launcher routine of an install over the given places, in order. An entry at one of them
// that starts old_program is pointed at new_program: the program in its Exec value is replaced,
// and so is the program of each of its actions' Exec values that starts old_program and a
// TryExec that names it (the desktop hides a launcher whose TryExec is gone); the arguments and
// field codes after a program and every other byte stay as written. When that happened
// anywhere, the routine ends. Otherwise, when may_create, a new entry is written at the
// last place. Failures are not reported: a launcher is not worth failing an install for.
struct LauncherPlaces {
    std::span<std::string const> places;
    std::string old_program;
    std::string new_program;
    std::string folder;
    EntryMode mode = EntryMode::Plain;
};
void update_launchers(LauncherPlaces const& launchers, bool may_create);

// The program's menu launchers, in the order an install looks at them: "Quillmark.desktop" in the
// applications folder's "Quillmark" folder (where an earlier install may have put it), then
// directly in the applications folder (where an install makes it).
std::vector<std::string> menu_launcher_places();

// Removes the entries at places that start program; others stay.
void remove_launchers(std::span<std::string const> places, std::string const& program);

} // namespace installer
