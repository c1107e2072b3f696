#pragma once

#include "installer/wizard/install_wizard.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace installer::wizard {

struct UninstallWizardSetup {
    // Interactive or Passive (silent runs show no wizard).
    RunKind kind = RunKind::Interactive;
    // Update mode: the progress page closes by itself once the run completed, as in passive
    // mode.
    bool update_mode = false;
    // The folder the uninstaller removes the program from, as the confirm page shows it.
    std::string install_folder;
    // The product icon (a PNG file).
    std::span<std::uint8_t const> icon_png;
    // The uninstall itself, run on a thread of its own while the progress page shows, with what
    // the confirm page collected.
    std::function<SequenceOutcome(ProgressSink&, UninstallChoices const&)> uninstall;
};

// Runs the uninstaller's wizard: the confirm page, then the progress page (in passive mode the
// progress page alone, and the choices stay as given). GTK must be initialised on this thread.
// Completed, Cancelled by the user, or Aborted by the uninstall.
ExitCode run_uninstall_wizard(UninstallWizardSetup const& setup, UninstallChoices& choices);

} // namespace installer::wizard
