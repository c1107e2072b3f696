/*
 * Runs the timer on a GLib timeout source that sits, with the tick, in a Running record; stop()
 * and the destructor only drop that record.
 */
#include "platform/repeating_timer.h"

#include "platform/internal/owned_id.h"

#include <glib.h>

namespace platform {

struct RepeatingTimer::Running {
    Tick tick;
    internal::GlibSource source;
};

RepeatingTimer::RepeatingTimer() = default;

RepeatingTimer::~RepeatingTimer() = default;

void RepeatingTimer::start(std::chrono::milliseconds period, Tick tick)
{
    stop();
    m_running = std::make_unique<Running>();
    m_running->tick = std::move(tick);
    // The source carries this as its data, which stays valid because the timer can be neither
    // copied nor moved.
    m_running->source = internal::GlibSource(g_timeout_add(
        guint(period.count()),
        [](gpointer self) -> gboolean {
            auto& timer = *static_cast<RepeatingTimer*>(self);
            if (timer.m_running->tick())
                return G_SOURCE_CONTINUE;
            // The source ends by this answer; only the record is left to drop.
            timer.m_running->source.forget();
            // Nothing may touch m_running after this reset; returning G_SOURCE_REMOVE ends the
            // source.
            timer.m_running.reset();
            return G_SOURCE_REMOVE;
        },
        this));
}

void RepeatingTimer::stop()
{
    m_running.reset();
}

bool RepeatingTimer::is_running() const
{
    return m_running != nullptr;
}

} // namespace platform
