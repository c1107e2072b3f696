/*
 * Once the application is ready, sets up the tray icon, the start-up hotkeys, the settings window
 * and the background services thread. It also sends tray clicks, window close requests and later
 * starts of the program on to opening or hiding the settings window, starting a capture or closing
 * the editor. The setup steps run in order and stop at the first failure, so a tray failure leaves
 * the hotkeys unregistered and no thread started.
 */
#include "app/setup_hook.h"

#include "app/capture_flow.h"
#include "app/hotkey.h"
#include "app/manifest/manifest.h"
#include "app/services/services_loop.h"
#include "app/settings_window.h"
#include "framework/tray.h"

#include "base/verify.h"

#include <algorithm>
#include <system_error>
#include <thread>

namespace quillmark {

static Result<> start_services_thread(framework::App& app)
{
    try {
        // The thread runs until the process ends; nothing joins it.
        std::thread([&app] { services::services_loop(app, open_settings_window); }).detach();
    } catch (std::system_error const& error) {
        return fail(std::string("The background thread could not be started: ") + error.what());
    }
    return {};
}

Result<> app_setup_hook(framework::App& app)
{
    TRY(app.plugin<framework::TrayPlugin>().add_icon({
        .menu = { { "capture", "Сделать скриншот" },
                  { "settings", "Настройки" },
                  { "quit", "Выход" } },
        .on_menu_item = on_tray_menu,
        .on_primary_click = on_tray_icon,
    }));
    register_startup_hotkeys(app);
    // Each argument is compared whole: "--tray=1" does not match, and the window opens.
    if (std::ranges::find(app.arguments(), "--tray") == app.arguments().end())
        open_settings_window(app);
    TRY(start_services_thread(app));
    return {};
}

void on_tray_menu(framework::App& app, std::string_view item_id)
{
    if (item_id == "capture")
        start_capture(app);
    else if (item_id == "settings")
        open_settings_window(app);
    else if (item_id == "quit")
        app.exit(0);
}

void on_tray_icon(framework::App& app)
{
    open_settings_window(app);
}

void on_window_event(framework::App& app, framework::Window& window,
                     framework::WindowEvent const& event)
{
    if (event.kind != framework::WindowEvent::Kind::CloseRequested)
        return;
    VERIFY(event.close_request != nullptr);
    event.close_request->prevent_close();
    if (window.label() == manifest::editor_window)
        close_editor_window(app);
    else
        hide_settings_window(app);
}

void on_second_instance(framework::App& app, std::vector<std::string>, std::string)
{
    open_settings_window(app);
}

} // namespace quillmark
