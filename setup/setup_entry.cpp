#include "setup/setup_entry.h"

#include "setup/commands.h"
#include "setup/manifest/manifest.h"
#include "setup/setup_failure.h"
#include "setup/state.h"

#include "base/verify.h"
#include "framework/page_engine.h"
#include "framework/startup_thread.h"

#include "embedded/quillmark_setup_embedded_pages.h"

#include <cstdlib>
#include <memory>

namespace quillmark_setup {

// The application, its page engine loaded: this program shows nothing but its page, so an engine
// that cannot serve (a bootstrapper may have reported an install that did not take) is a failed
// build. It loads before the build, while nothing else runs that an exit could cut short.
static Result<framework::App*> build_setup_app(framework::Builder& builder, int argc, char** argv)
{
    auto context = framework::build_context_on_startup_thread(
        [] { return manifest::create_setup_context(embedded_pages); });
    TRY(framework::load_page_engine());
    return builder.build(std::move(context), argc, argv);
}

void setup_entry(int argc, char** argv, Installer installer)
{
    framework::Builder builder;
    builder.manage(std::make_shared<State>());
    builder.manage(std::make_shared<Installer>(std::move(installer)));
    builder.invoke_handler(setup_invoke_handler);
    builder.on_window_event(guard_close_while_installing);

    auto app = build_setup_app(builder, argc, argv);
    if (!app) {
        print_setup_failure(app.error());
        std::exit(setup_failure_exit_code);
    }
    (*app)->run();
    VERIFY_NOT_REACHED();
}

} // namespace quillmark_setup
