#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The package's values in the registry store's HKEY_LOCAL_MACHINE file, 64-bit view: the install
// folder under "Software\tessaranvik\Quillmark" and the uninstall entry. Writes that fail are
// not reported: they do not stop an install or an uninstall.

namespace installer {

// The folder an earlier install registered, when it names a folder of its own
// (platform::is_separate_folder); nothing for an empty value or any other.
std::optional<std::string> registered_install_folder();

// Writes the install folder as the default value of "Software\tessaranvik\Quillmark".
void register_install_folder(std::string const& folder);

// The uninstall entry's "MainBinaryName" as it stands now ("" when missing).
std::string registered_main_binary_name();

// The uninstall entry's "UninstallString" as it stands now ("" when missing).
std::string registered_uninstall_command();

// Writes the uninstall entry's values in their order: "MainBinaryName", "DisplayName",
// "DisplayIcon", "DisplayVersion", "Publisher", "InstallLocation", "UninstallString",
// "NoModify", "NoRepair", then "EstimatedSize".
void write_uninstall_entry(std::string const& folder, std::uint32_t estimated_size_kb);

// Deletes the uninstall entry with its values, then the keys above it that are left empty.
void delete_uninstall_entry();

// Deletes "Software\tessaranvik\Quillmark" with everything below, then "Software\tessaranvik"
// and the keys above it that are left empty.
void delete_installer_key();

// One key below "Software\Microsoft\Windows\CurrentVersion\Uninstall", with the values an
// earlier installation is recognised by (texts, "" when missing).
struct UninstallEntry {
    std::string key_name;
    bool has_default_value = false;
    std::string display_name;
    std::string publisher;
    std::string display_version;
    std::string uninstall_string;
};

// The entries in the order of their key names; the package's own is the one named "Quillmark".
std::vector<UninstallEntry> uninstall_entries();

} // namespace installer
