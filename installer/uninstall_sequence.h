#pragma once

#include "installer/desktop_user.h"
#include "installer/install_plan.h"
#include "installer/progress.h"

#include <string>

namespace installer {

struct UninstallRun {
    RunModes modes;
    std::string install_folder;
    DesktopUser const& user;
};

// The uninstall: the running program closed (the package's texts and rules), the program, its
// icon and the uninstaller deleted from the install folder and the folder removed when empty;
// outside update mode the launchers that start the program and the Run value; the uninstall
// entry; and with delete_data, outside update mode, the installer's registry keys and the data
// folders. Registry keys, launcher folders and the autostart folder that held only what went
// go too. Files and launchers the package did not put there stay, as do the hand-over values,
// the screenshots and the program's settings folder. Blocks until it is done.
SequenceOutcome uninstall(UninstallRun const& run, UninstallChoices const& choices,
                          ProgressSink& sink);

} // namespace installer
