#pragma once

#include "framework/app.h"
#include "framework/invocation.h"

namespace quillmark {

// Opens the settings window: nothing while a capture is in progress; otherwise tries to take
// back a hotkey lost to another program and, when there is a window "main", emits
// "settings-opened", then shows, unminimises and focuses the window. Any thread: the hotkeys
// and the window operations are handled on the UI thread.
void open_settings_window(framework::App& app);

// Hides the settings window: first ends a hotkey capture the page may have left open, which
// registers the configured hotkey again (its failure is not reported), then hides "main" when
// it exists. UI thread.
void hide_settings_window(framework::App& app);

// Page command "hide_settings": hides the settings window and answers null.
void hide_settings_command(framework::Invocation& invocation);

}
