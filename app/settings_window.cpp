#include "app/settings_window.h"

#include "app/hotkey.h"
#include "app/manifest/manifest.h"
#include "app/state.h"
#include "framework/global_shortcut.h"
#include "framework/ui_thread.h"

namespace quillmark {

void open_settings_window(framework::App& app)
{
    if (app.state<State>().capturing.is_set())
        return;
    // A hotkey lost to another program gets a chance to come back whenever the user looks.
    framework::post_to_ui([&app] { app.plugin<framework::GlobalShortcutPlugin>().retake_lost(); });
    auto window = app.window(manifest::main_window);
    if (!window)
        return;
    // Sent on every opening, also to a window already shown: the page replays its animation.
    app.emit("settings-opened", nullptr);
    window->show();
    window->unminimize();
    window->set_focus();
}

void hide_settings_window(framework::App& app)
{
    (void)set_key_listening(app, false);
    if (auto window = app.window(manifest::main_window))
        window->hide();
}

void hide_settings_command(framework::Invocation& invocation)
{
    hide_settings_window(invocation.app());
    invocation.resolve(nullptr);
}

}
