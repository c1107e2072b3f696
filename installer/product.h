#pragma once

#include "platform/registry.h"

#include <string_view>

// The values the package and the uninstaller carry.
namespace installer::product {

constexpr std::string_view display_name = "Quillmark";
constexpr std::string_view version = "2.1.0";
constexpr std::string_view publisher = "tessaranvik";
// The class of the main program's windows, the desktop entries' StartupWMClass, and the name
// of the data folders the uninstaller can remove.
constexpr std::string_view application_id = "tech.tessaranvik.quillmark";

// Files in the install folder.
constexpr std::string_view main_program_file = "quillmark";
constexpr std::string_view icon_file = "quillmark.png";
constexpr std::string_view uninstaller_file = "uninstall";

constexpr std::string_view default_install_folder = "/opt/Quillmark";

// Where the machine's menu entries go, and the menu folder an earlier install may have used.
constexpr std::string_view applications_folder = "/usr/local/share/applications";
constexpr std::string_view menu_folder = "Quillmark";
constexpr std::string_view desktop_entry_file = "Quillmark.desktop";

// Registry keys and values.
constexpr std::string_view installer_key = "Software\\tessaranvik\\Quillmark";
constexpr std::string_view uninstall_root_key =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr std::string_view uninstall_key =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillmark";
constexpr std::string_view hand_over_key = "Software\\Quillmark";
constexpr std::string_view run_key = platform::user_run_key;
constexpr std::string_view run_value = "Quillmark";
constexpr std::string_view language_value = "Installer Language";
constexpr std::string_view language_id = "1049";

} // namespace installer::product
