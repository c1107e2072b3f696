/*
 * Builds the application context on a thread of its own with an 8 MiB stack and blocks the caller
 * until that is done; the result comes back through an optional that the thread fills.
 */
#include "app/startup_thread.h"

#include "app/manifest/manifest.h"
#include "platform/os_error.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace quillmark {

static constexpr std::size_t startup_stack_size = 8 * 1024 * 1024;

[[noreturn]] static void end_without_startup_thread(int code)
{
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n",
                 platform::os_error_text(code).c_str());
    std::exit(framework::fatal_exit_code);
}

framework::Context build_context_on_startup_thread()
{
    std::optional<framework::Context> context;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // If the stack size cannot be set, no thread is made and the process ends the same way as
    // after a failed create.
    int code = pthread_attr_setstacksize(&attributes, startup_stack_size);
    pthread_t thread {};
    if (code == 0) {
        code = pthread_create(
            &thread, &attributes,
            [](void* slot) -> void* {
                // A lambda with no captures converts to the function pointer that pthread_create
                // takes; the optional reaches it through the void* slot.
                static_cast<std::optional<framework::Context>*>(slot)->emplace(
                    manifest::create_main_context());
                return nullptr;
            },
            &context);
    }
    pthread_attr_destroy(&attributes);
    if (code != 0)
        end_without_startup_thread(code);
    // The join makes the thread's write to context visible before it is read below.
    pthread_join(thread, nullptr);
    if (!context) {
        std::fprintf(stderr, "the generated application context failed during creation\n");
        std::exit(framework::fatal_exit_code);
    }
    return std::move(*context);
}

}
