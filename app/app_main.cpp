#include "app/app_main.h"

#include "app/commands/dispatcher.h"
#include "app/services/services.h"
#include "app/settings_load.h"
#include "app/startup_thread.h"
#include "app/state.h"
#include "base/verify.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace quillmark {

void app_main(int argc, char** argv)
{
    framework::Builder builder;
    builder.manage(std::make_shared<services::Services>());
    builder.manage(std::make_shared<State>(load_settings()));
    builder.invoke_handler(invoke_handler);

    auto context = build_context_on_startup_thread();
    auto app = builder.build(std::move(context), argc, argv);
    if (!app) {
        std::fprintf(stderr, "Quillmark failed to start: %s\n", app.error().c_str());
        std::exit(101);
    }
    (*app)->run();
    // run() ends the process from inside the event loop.
    VERIFY_NOT_REACHED();
}

}
