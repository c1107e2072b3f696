#pragma once

#include "framework/app.h"

namespace quillmark {

// Opens the settings window: nothing while a capture is in progress or when there is no window
// "main"; otherwise emits "settings-opened", then shows, unminimises and focuses the window.
// Any thread: the window operations are carried out on the UI thread.
void open_settings_window(framework::App& app);

}
