#pragma once

#include "app/hotkey.h"
#include "app/manifest/manifest.h"
#include "app/state.h"
#include "framework/global_shortcut.h"
#include "tests/unit/app/fake_app.h"

#include <memory>

namespace test {

// The program's context (both windows) with a fresh state record holding the given settings.
class ProgramApp : public FakeApp {
public:
    explicit ProgramApp(quillmark::Settings settings = {}, std::vector<std::string> arguments = {})
        : FakeApp(quillmark::manifest::create_main_context(), std::move(arguments))
    {
        state().manage(std::make_shared<quillmark::State>(std::move(settings)));
        // Not initialised: without a display it holds no keys, and suspending does nothing. Keys
        // lost to another program reach the program's handler, as in the program.
        add_plugin(std::make_unique<framework::GlobalShortcutPlugin>(
            [](framework::App&, framework::Shortcut const&, framework::ShortcutState) {},
            quillmark::on_shortcuts_lost));
    }

    quillmark::State& program_state() { return state<quillmark::State>(); }
};

}
