#pragma once

#include "installer/desktop_user.h"
#include "installer/install_plan.h"

#include <span>
#include <string>

// The parts of an install and an uninstall that live in the desktop user's home: the registry
// store's HKEY_CURRENT_USER file, the login autostart entry, the desktop and the data folders.
// For a desktop user other than the engine's own (an elevated run), each runs in the engine
// program started again with that user's ids and environment; otherwise in this process.
// Their failures are not reported: they do not stop an install.

namespace installer {

// The argument that makes the engine program run one of these steps (run_user_step).
constexpr std::string_view user_step_argument = "--desktop-user-step";

// Start-up's hand-over values: "PrintScreen", the documents folder (else the home folder) +
// "/Quillmark/Screenshots", autostart off; each replaced by a non-empty "Hotkey" and
// "Screenshots" under "Software\Quillmark", and autostart on when the Run value "Quillmark"
// reads as a non-empty text and its login autostart entry is enabled.
HandOverValues read_hand_over_values(DesktopUser const& user);

// The post-install block: creates the screenshots folder, writes "Hotkey" and "Screenshots",
// and writes the Run value `"<program>" --tray` with autostart, else deletes it.
void write_hand_over_values(DesktopUser const& user, HandOverValues const& values,
                            std::string const& program);

// The content of a file below the desktop user's configuration folder (name as
// "gtk-3.0/bookmarks"), read as that user; "" when it cannot be read.
std::string read_user_config_file(DesktopUser const& user, std::string const& name);

// "Installer Language" = "1049" under HKEY_CURRENT_USER "Software\tessaranvik\Quillmark".
void write_installer_language(DesktopUser const& user);
bool has_installer_language(DesktopUser const& user);

// The desktop launcher routine: the desktop folder's "Quillmark.desktop" pointed from
// old_program to new_program when it starts the former, else written new when may_create. A
// user without a desktop folder gets none made, and no launcher.
void update_desktop_launcher(DesktopUser const& user, std::string const& old_program,
                             std::string const& new_program, bool may_create);

// The uninstaller's part in the user's home, outside update mode: the desktop launcher that
// starts program, the Run value with its autostart entry, and with delete_data the "Installer
// Language" value and the data folders "tech.tessaranvik.quillmark" in the configuration and
// data folders. Keys and the autostart folder that held only what went are deleted too.
void remove_user_parts(DesktopUser const& user, std::string const& program, bool delete_data);

// Runs the step that the arguments after user_step_argument name, for the engine started as the
// desktop user. Its answer goes to standard output; the exit code is 0, or 1 for an unknown step.
int run_user_step(std::span<std::string const> arguments);

} // namespace installer
