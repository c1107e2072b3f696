#pragma once

#include "framework/app.h"
#include "framework/invocation.h"

namespace quillmark {

// Starts a capture unless an update installs, the settings page captures a hotkey or a capture
// runs already (each refused silently): hides both windows and spawns the capture task. UI
// thread.
void start_capture(framework::App& app);

// Ends a capture: hides the editor, drops the stored capture, clears the capture flag. UI thread.
void close_editor_window(framework::App& app);

// Page commands.
void begin_capture_command(framework::Invocation& invocation);
void get_capture_command(framework::Invocation& invocation);
void editor_ready_command(framework::Invocation& invocation);
void close_editor_command(framework::Invocation& invocation);

}
