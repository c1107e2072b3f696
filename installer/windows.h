#pragma once

#include "installer/install_plan.h"
#include "installer/install_sequence.h"
#include "installer/target_folders.h"
#include "installer/uninstall_sequence.h"

#include <string>

namespace installer {

// The package's windows for interactive and passive runs: the wizard's pages collect the
// choices (starting from the proposed ones, and taking only the folders that folders take) and
// its progress page shows the install. Opens the display itself; the run's exit code.
ExitCode show_install_windows(InstallRun& run, InstallChoices choices,
                              TargetFolders const& folders);

// The uninstaller's windows: the language dialog when asked for, the confirm page in
// interactive runs, then the progress page.
ExitCode show_uninstall_windows(UninstallRun const& run, bool ask_language);

// A message box with the exclamation icon and the text, for a run that could not begin; nothing
// when the display cannot be opened.
void show_failure(std::string const& text);

} // namespace installer
