#pragma once

#include "base/result.h"
#include "framework/app.h"

#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// Runs once on the UI thread when the application is ready: the tray icon with its menu
// ("Сделать скриншот", "Настройки", "Выход"), the start-up hotkeys, the settings window unless
// an argument is exactly "--tray", then the background services thread. Fails with the tray's
// text or the reason the thread could not start; the framework then ends the process.
Result<> app_setup_hook(framework::App& app);

// The tray menu: "capture" starts a capture, "settings" opens the settings window, "quit" ends
// the program with exit code 0 at once (also during a capture); other ids do nothing.
void on_tray_menu(framework::App& app, std::string_view item_id);

// The primary button released over the tray icon: opens the settings window.
void on_tray_icon(framework::App& app);

// Windows are never closed: a close request is refused, and it drops the capture of the editor
// or hides the settings window.
void on_window_event(framework::App& app, framework::Window& window,
                     framework::WindowEvent const& event);

// A later start of the program opens the settings window; its arguments ("--tray" among them)
// and working directory are not looked at.
void on_second_instance(framework::App& app, std::vector<std::string> arguments,
                        std::string working_directory);

} // namespace quillmark
