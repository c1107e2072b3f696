#include "installer/wizard/ui_thread.h"

#include "base/release_with.h"

#include <glib.h>

#include <thread>

namespace installer::wizard {

void post_to_ui(UiTask task)
{
    // An idle source, not g_main_context_invoke: that one runs the task on the calling thread
    // whenever it can take the main context.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<UiTask*>(data))();
            return G_SOURCE_REMOVE;
        },
        new UiTask(std::move(task)), [](gpointer data) { delete static_cast<UiTask*>(data); });
}

void run_beside_ui(std::move_only_function<void()> work)
{
    OwnedBy<GMainLoop, g_main_loop_unref> loop(g_main_loop_new(nullptr, FALSE));
    std::jthread worker([&work, &loop] {
        work();
        post_to_ui([&loop] { g_main_loop_quit(loop.get()); });
    });
    g_main_loop_run(loop.get());
}

} // namespace installer::wizard
