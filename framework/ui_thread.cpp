#include "framework/ui_thread.h"

#include "base/verify.h"

#include <glib.h>

#include <atomic>
#include <thread>

namespace framework {

static std::atomic<std::thread::id> s_ui_thread;

void mark_ui_thread()
{
    s_ui_thread.store(std::this_thread::get_id());
    // Owning the default context for good makes g_main_context_invoke from other threads queue
    // the task even while no loop runs (before run(), during build()), instead of running it
    // inline on the calling worker.
    VERIFY(g_main_context_acquire(g_main_context_default()));
}

bool on_ui_thread()
{
    return s_ui_thread.load() == std::this_thread::get_id();
}

static gboolean run_ui_task(gpointer data)
{
    (*static_cast<UiTask*>(data))();
    return G_SOURCE_REMOVE;
}

static void delete_ui_task(gpointer data)
{
    delete static_cast<UiTask*>(data);
}

void post_to_ui(UiTask task)
{
    if (on_ui_thread()) {
        task();
        return;
    }
    g_main_context_invoke_full(g_main_context_default(), G_PRIORITY_DEFAULT, run_ui_task,
                               new UiTask(std::move(task)), delete_ui_task);
}

void defer_to_ui(UiTask task)
{
    g_idle_add_full(G_PRIORITY_DEFAULT, run_ui_task, new UiTask(std::move(task)), delete_ui_task);
}

void defer_to_ui_when_idle(UiTask task)
{
    g_idle_add_full(G_PRIORITY_LOW, run_ui_task, new UiTask(std::move(task)), delete_ui_task);
}

} // namespace framework
