#pragma once

#include "installer/install_plan.h"
#include "installer/target_folders.h"
#include "installer/wizard/previous_page.h"
#include "installer/wizard/progress_work.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace installer::wizard {

struct InstallWizardSetup {
    // Interactive: every page, the user leads. Passive: only the progress page, which closes by
    // itself once the run completed. (Silent runs show no wizard.)
    RunKind kind = RunKind::Interactive;
    // Update mode: an earlier installation of the package's own is never uninstalled first.
    bool update_mode = false;
    // The space the installation needs, for the folder page.
    std::uint64_t required_kilobytes = 0;
    // The wizard picture of the welcome and finish pages, and the product icon (PNG files).
    std::span<std::uint8_t const> picture_png;
    std::span<std::uint8_t const> icon_png;
    // The folders the folder page and the screenshots page take.
    TargetFolders folders;
    // Finding and uninstalling an earlier installation, for the previous-installation page.
    PreviousPage::Actions previous;
    // The installation itself, run on a thread of its own while the progress page shows.
    ProgressRun install;
    // The finish page's two ticked options.
    std::function<void()> start_program;
    std::function<void()> add_desktop_shortcut;
};

// Runs the installer's wizard: welcome, previous installation, install folder, hotkey,
// screenshots and autostart, progress, finish (in passive mode the progress page alone). The
// pages write their choices into choices before the install runs. GTK must be initialised on
// this thread, which becomes the UI thread for the run. Completed once the install completed
// (and the finish page was left), Cancelled when the user cancelled, Aborted when the install
// aborted.
ExitCode run_install_wizard(InstallWizardSetup const& setup, InstallChoices& choices);

} // namespace installer::wizard
