#pragma once

#include "installer/install_plan.h"

#include <optional>
#include <string>
#include <string_view>

namespace installer {

// An earlier installation, as the previous-installation page looks for it.
struct PreviousInstallation {
    // Registered through the system's installer service: its uninstall command begins with
    // "msiexec".
    bool is_msi = false;
    // That entry's uninstall command, run unchanged.
    std::string msi_uninstall_command;
    // "DisplayVersion"; empty when the entry has none.
    std::string installed_version;
    // The package's version against it: 1 newer, 0 the same, -1 older; nothing when the two
    // cannot be compared.
    std::optional<int> comparison;
};

// Compares two versions of the form major.minor.patch: 1 when the first is newer, 0 when equal,
// -1 when older. An empty version counts as older than any other; any other text that is not
// such a version compares to nothing.
std::optional<int> compare_versions(std::string_view a, std::string_view b);

// Looks for an earlier installation: the first uninstall entry whose display name and
// publisher make "Quillmarktessaranvik" (letter case ignored) when it is a "msiexec" one, else
// the package's own entry when that has a default value or an uninstall command. Nothing when
// there is neither.
std::optional<PreviousInstallation> find_previous_installation();

enum class PreviousRemoval {
    Removed,
    // The earlier uninstaller was cancelled (exit code 1).
    Cancelled,
    Failed,
};

// Runs the earlier installation's uninstaller and waits for it: the installer service entry's
// command unchanged, else the package's own uninstaller with " /P" in passive runs and " _?="
// with its folder. A program that cannot be started counts as exit code 2. Removed when it
// ended with 0 and no program file is left in install_folder (and then the own uninstaller's
// file and its empty folder are removed too); Cancelled or Failed otherwise.
PreviousRemoval remove_previous_installation(PreviousInstallation const& previous, RunKind kind,
                                             std::string const& install_folder);

} // namespace installer
