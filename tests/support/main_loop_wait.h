#pragma once

#include <glib.h>

#include <chrono>
#include <functional>

namespace test {

// Runs the default GLib main context until done() holds or the timeout passes, and returns
// done(). done() is looked at after every dispatch, so it must turn true through main-loop work.
inline bool run_main_loop_until(std::function<bool()> const& done,
                                std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    bool timed_out = false;
    auto timer = g_timeout_add(
        static_cast<guint>(timeout.count()),
        [](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &timed_out);
    while (!done() && !timed_out)
        g_main_context_iteration(nullptr, TRUE);
    if (!timed_out)
        g_source_remove(timer);
    return done();
}

// Runs the default main context until the child process ends; returns its wait status, or -1
// when it did not end within the timeout.
inline int wait_for_child(GPid pid, std::chrono::milliseconds timeout = std::chrono::seconds(30))
{
    int status = -1;
    bool ended = false;
    struct Watch {
        int* status;
        bool* ended;
    } watch { &status, &ended };
    auto source = g_child_watch_add(
        pid,
        [](GPid, gint wait_status, gpointer data) {
            auto* watch = static_cast<Watch*>(data);
            *watch->status = wait_status;
            *watch->ended = true;
        },
        &watch);
    run_main_loop_until([&] { return ended; }, timeout);
    if (!ended)
        g_source_remove(source);
    return ended ? status : -1;
}

} // namespace test
