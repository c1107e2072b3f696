#include "installer/windows.h"

#include <cstdio>

namespace installer {

// FIXME: the wizard's windows are wired in once they are part of the build; until then only
// silent runs install or uninstall.
ExitCode show_install_windows(InstallRun&, InstallChoices)
{
    std::fputs("Только тихая установка (/S) доступна в этой сборке.\n", stderr);
    return ExitCode::Aborted;
}

ExitCode show_uninstall_windows(UninstallRun const&, bool)
{
    std::fputs("Только тихое удаление (/S) доступно в этой сборке.\n", stderr);
    return ExitCode::Aborted;
}

} // namespace installer
