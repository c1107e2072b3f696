#pragma once

#include <glib.h>

#include <chrono>
#include <functional>

namespace test {

// Runs the default main context until done() holds or limit passes, and gives done(). done() is
// looked at after every iteration: it must turn true through main-loop work, or through another
// thread that wakes the context (g_main_context_wakeup).
inline bool iterate_until(std::function<bool()> const& done, std::chrono::milliseconds limit)
{
    bool timed_out = false;
    guint timer = g_timeout_add(
        guint(limit.count()),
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

} // namespace test
