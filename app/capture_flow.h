#pragma once

#include "app/screen_capture.h"
#include "framework/app.h"
#include "framework/invocation.h"

#include <string_view>

namespace quillmark {

// Starts a capture unless an update installs, the settings page captures a hotkey or a capture
// runs already (each refused silently): hides both windows and spawns the capture task. UI
// thread.
void start_capture(framework::App& app);

// The capture task: captures the screen on the blocking pool and hands the outcome to
// finish_capture. A run-time worker.
void capture_task(framework::App& app);

// Ends the capture task with its outcome. On success: reports the usage event "capture", stores
// the capture record, places the editor window over the desktop (position, then size) and emits
// "capture-ready"; the editor stays hidden until its page asks to be shown. On failure: clears
// the capture flag, opens the settings window, then emits "app-error" with
// capture_failed_text(reason). Without an editor window to show it in, the capture ends at once
// (nothing stored, the flag cleared), so that later captures are not refused for good. Any
// thread; the window operations are carried out on the UI thread, in call order.
void finish_capture(framework::App& app, Result<ScreenImage> outcome);

// "Не удалось захватить экран: " followed by the reason.
std::string capture_failed_text(std::string_view reason);

// Ends a capture: hides the editor, drops the stored capture, clears the capture flag. UI thread.
void close_editor_window(framework::App& app);

// Page commands.
void begin_capture_command(framework::Invocation& invocation);
void get_capture_command(framework::Invocation& invocation);
void editor_ready_command(framework::Invocation& invocation);
void close_editor_command(framework::Invocation& invocation);

} // namespace quillmark
