#pragma once

#include <string>

// The records an installer run is made of: what the command line asked for and what the pages
// collect. The engine fills them at start-up; the wizard's pages change the choices; the
// install and uninstall sequences read them.

namespace installer {

// The package's and the uninstaller's exit codes.
enum class ExitCode : int {
    Completed = 0,
    Cancelled = 1,
    Aborted = 2,
};

// How a run shows itself.
enum class RunKind {
    // The wizard with all its pages.
    Interactive,
    // "/P": only the progress page, no question; the window closes by itself at the end.
    Passive,
    // "/S": no window, no page, no question.
    Silent,
};

// What the command line asked for.
struct RunModes {
    RunKind kind = RunKind::Interactive;
    // "/UPDATE": no runtime install, no new shortcuts, no hand-over values; the uninstaller
    // removes only the program files and the uninstall entry.
    bool update = false;
    // "/NS": no new menu or desktop entries (entries that already point at the program are
    // still updated).
    bool no_shortcuts = false;
    // "/R": start the installed program after a successful silent or passive install.
    bool start_afterwards = false;
    // "/ARGS": the argument text for that start (split by the Windows command-line rules).
    std::string start_arguments;
};

// The values handed to the main program through the desktop user's registry store, which the
// package's two own pages edit.
struct HandOverValues {
    // A hotkey text such as "PrintScreen" or "Control+Shift+KeyS".
    std::string hotkey;
    // The screenshots folder, a full path.
    std::string screenshots_folder;
    // Start the program at login.
    bool autostart = false;
};

// Everything an install is done with. The engine proposes it (install_session.h,
// initial_choices); the folder page and the two own pages change it.
struct InstallChoices {
    std::string install_folder;
    HandOverValues hand_over;
};

// What the uninstaller's confirm page collects.
struct UninstallChoices {
    // "Удалить данные приложения": also remove the installer's machine key and the
    // application's data folders.
    bool delete_data = false;
};

// How an install or uninstall sequence ended. Before it ends with an abort text, the sequence
// shows that text as the status line and in the details list.
struct SequenceOutcome {
    ExitCode code = ExitCode::Completed;
    std::string abort_text;
};

} // namespace installer
