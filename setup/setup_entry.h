#pragma once

#include "setup/install_worker.h"

namespace quillmark_setup {

// The setup program's webview half, once the page engine is known to load: registers the state
// record and the installer, the command handler and the close guard, builds the context on the
// start-up thread and runs the event loop until the program exits (code 0 after "setup_close",
// a successful "setup_launch" or a closed window). A failed build, a page engine that does not
// load included, ends the process with exit code 101 and "Quillmark Setup failed: <error>" on
// standard error. Never returns.
[[noreturn]] void setup_entry(int argc, char** argv, Installer installer);

} // namespace quillmark_setup
