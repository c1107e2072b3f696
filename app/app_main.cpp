/*
 * Registers the shared services, the three plugins with their handlers, the application state, the
 * command handler, the setup hook and the window-event handler on one builder, then builds the
 * application from the manifest context and hands control to its event loop.
 */
#include "app/app_main.h"

#include "app/commands/dispatcher.h"
#include "app/hotkey.h"
#include "app/manifest/manifest.h"
#include "app/services/services.h"
#include "app/settings_load.h"
#include "app/setup_hook.h"
#include "app/state.h"
#include "base/verify.h"
#include "framework/global_shortcut.h"
#include "framework/single_instance_plugin.h"
#include "framework/startup_thread.h"
#include "framework/tray.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace quillmark {

void app_main(int argc, char** argv)
{
    framework::Builder builder;
    builder.manage(std::make_shared<services::Services>());
    builder.plugin(std::make_unique<framework::SingleInstancePlugin>(on_second_instance));
    builder.plugin(
        std::make_unique<framework::GlobalShortcutPlugin>(on_shortcut, on_shortcuts_lost));
    builder.plugin(std::make_unique<framework::TrayPlugin>());
    // The state is created with the saved settings already loaded, so anything that later reads
    // its settings sees them.
    builder.manage(std::make_shared<State>(load_settings()));
    builder.invoke_handler(invoke_handler);
    builder.setup(app_setup_hook);
    builder.on_window_event(on_window_event);

    // The context is made before the build and moved into it, so the built application owns it.
    auto context = framework::build_context_on_startup_thread(manifest::create_main_context);
    auto app = builder.build(std::move(context), argc, argv);
    if (!app) {
        std::fprintf(stderr, "Quillmark failed to start: %s\n", app.error().c_str());
        std::exit(framework::fatal_exit_code);
    }
    (*app)->run();
    // run() ends the process from inside the event loop.
    VERIFY_NOT_REACHED();
}

}
