#include "setup/setup_entry.h"

#include "setup/commands.h"
#include "setup/manifest/manifest.h"
#include "setup/state.h"

#include "base/verify.h"
#include "framework/startup_thread.h"

#include "embedded/quillmark_setup_embedded_pages.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace quillmark_setup {

void setup_entry(int argc, char** argv, Installer installer)
{
    framework::Builder builder;
    builder.manage(std::make_shared<State>());
    builder.manage(std::make_shared<Installer>(std::move(installer)));
    builder.invoke_handler(setup_invoke_handler);
    builder.on_window_event(guard_close_while_installing);

    auto context = framework::build_context_on_startup_thread(
        [] { return manifest::create_setup_context(embedded_pages); });
    auto app = builder.build(std::move(context), argc, argv);
    if (!app) {
        std::fprintf(stderr, "Quillmark Setup failed: %s\n", app.error().c_str());
        std::exit(101);
    }
    (*app)->run();
    VERIFY_NOT_REACHED();
}

} // namespace quillmark_setup
