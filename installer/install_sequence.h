#pragma once

#include "installer/desktop_user.h"
#include "installer/install_plan.h"
#include "installer/payload.h"
#include "installer/progress.h"
#include "installer/runtime_check.h"

#include <cstdint>

namespace installer {

// What an install works with besides the choices.
struct InstallRun {
    RunModes modes;
    Payload const& payload;
    DesktopUser const& user;
    // Started at start-up; asked only outside update mode.
    RuntimeCheck& runtime;
    // An earlier installation through the system's installer service was found: launchers are
    // made also in update and no-shortcuts mode.
    bool earlier_msi = false;
};

// The install: the runtime section (the WebKitGTK runtime installed with the packed
// bootstrapper when it is missing, outside update mode), then the program section (the running
// program closed, the files written beside their places and renamed over them, the machine's
// registry values, the launchers, and outside update mode the hand-over values for the desktop
// user), then for silent and passive runs the start that "/R" asks for and for interactive and
// passive ones the "Installer Language" value. Blocks until it is done.
SequenceOutcome install(InstallRun const& run, InstallChoices const& choices, ProgressSink& sink);

// The desktop launcher routine of an install into folder over one whose uninstall entry named
// previous_name ("MainBinaryName", "" for none): a desktop launcher that starts that program is
// pointed at the installed one, else a new one is made unless the run makes no new launchers
// (update or no-shortcuts mode without an earlier installation through the installer service).
// Silent and passive installs run it themselves; after an interactive one the finish page does.
void add_desktop_launcher(InstallRun const& run, std::string const& folder,
                          std::string const& previous_name);

// The space the sections take, in whole kilobytes rounded up: the bootstrapper's and the main
// program's sizes.
std::uint64_t required_space_kb(Payload const& payload);

// "Невозможно открыть файл для записи: " with the path and the three answers' lines.
std::string file_error_question(std::string const& path);

} // namespace installer
