#pragma once

#include "base/result.h"

#include <string>
#include <string_view>

namespace platform {

// Creates a fresh folder open only to its owner in the folder for temporary files, named prefix
// followed by six random characters (as create_private_temporary_folder makes it), that goes
// with everything in it once this process has ended, however it ends: by returning or exiting,
// by a signal it does not catch (SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGKILL) or by a crash. A
// helper process removes it then: a copy of this one that waits for this process's end and
// ignores the signals that a terminal or the end of a session send a whole process group. It
// holds no descriptor of this process's, and the programs this process starts hold none of its.
// A caller that removes the folder itself before it ends loses nothing.
//
// Call it before any thread is started: the helper is forked. The folder's path with its links
// resolved; fails with the system's text when the folder or the helper cannot be made, and no
// folder is left then.
Result<std::string> create_process_folder(std::string_view prefix);

} // namespace platform
