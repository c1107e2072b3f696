#pragma once

#include "framework/invocation.h"

namespace quillmark {

// Page command: shows the folder picker (on the blocking pool, starting in the screenshots
// folder when it exists) and answers the chosen folder as text, or null when the picker was
// cancelled or its job failed. Never rejects. Runs as a task.
void pick_folder_command(framework::Invocation& invocation);

// Page command: creates the screenshots folder with its parents, then starts "xdg-open" with the
// folder as its one argument without waiting for it, and answers null. Rejects with the system's
// text when the folder cannot be created (nothing is started then), and with "program not found"
// or the system's text when the program cannot be started. UI thread.
void open_folder_command(framework::Invocation& invocation);

} // namespace quillmark
