/*
 * Builds the application context on its own pthread with a larger stack and hands it back to the
 * caller. The factory and its result travel in a StartupWork record on the caller's stack. The
 * thread reaches that record by pointer, and the join keeps the record alive while the thread uses
 * it.
 */
#include "framework/startup_thread.h"

#include "platform/os_error.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace framework {

// 8 × 1024 × 1024 = 8388608 bytes.
static constexpr std::size_t startup_stack_size = 8 * 1024 * 1024;

[[noreturn]] static void end_without_startup_thread(int code)
{
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n",
                 platform::os_error_text(code).c_str());
    std::exit(framework::fatal_exit_code);
}

namespace {

struct StartupWork {
    ContextFactory create;
    std::optional<Context> context;
};

} // namespace

Context build_context_on_startup_thread(ContextFactory create)
{
    StartupWork work { std::move(create), std::nullopt };
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    int code = pthread_attr_setstacksize(&attributes, startup_stack_size);
    pthread_t thread {};
    if (code == 0) {
        code = pthread_create(
            &thread, &attributes,
            [](void* data) -> void* {
                auto& work = *static_cast<StartupWork*>(data);
                work.context.emplace(work.create());
                return nullptr;
            },
            &work);
    }
    pthread_attr_destroy(&attributes);
    if (code != 0)
        end_without_startup_thread(code);
    // Joining before reading work.context makes the emplace done on the other thread visible here,
    // and keeps work alive for as long as that thread uses it.
    pthread_join(thread, nullptr);
    if (!work.context) {
        std::fprintf(stderr, "the generated application context failed during creation\n");
        std::exit(framework::fatal_exit_code);
    }
    return std::move(*work.context);
}

} // namespace framework
