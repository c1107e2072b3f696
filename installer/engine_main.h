#pragma once

namespace installer {

// The engine program: with a payload appended to its file it is the installer package, with the
// uninstaller's mark it is the uninstaller (engine_role.h). Reads the command line
// (command_line.h) and returns the exit code (install_plan.h's ExitCode).
int engine_main(int argc, char** argv);

} // namespace installer
