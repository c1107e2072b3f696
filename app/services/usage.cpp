#include "app/services/usage.h"

#include "app/services/installation_id.h"
#include "app/services/service_settings.h"
#include "app/services/services.h"
#include "app/services/usage_report.h"
#include "app/services/uuid.h"
#include "app/settings.h"
#include "app/state.h"
#include "framework/app.h"

namespace quillmark::services {

static bool telemetry_on(framework::App& app)
{
    return app.state<State>().settings.copy().telemetry;
}

void report_usage(framework::App& app, std::string event)
{
    if (!telemetry_on(app))
        return;
    // On the blocking pool: a server that never answers holds the report for its whole time-out,
    // which on a worker would keep captures and saves waiting.
    app.runtime().spawn_blocking([&app, event = std::move(event)] { send_usage(app, event); });
}

// The cached identifier, or the one settled now from the file; none when it cannot be written.
static std::optional<std::string> installation_id(Services& services)
{
    std::scoped_lock lock(services.cached_installation_id.mutex);
    auto& cached = services.cached_installation_id.value;
    if (!cached) {
        auto settled = settle_installation_id(settings_dir());
        if (!settled)
            return std::nullopt;
        cached = std::move(*settled);
    }
    return cached;
}

void send_usage(framework::App& app, std::string const& event)
{
    if (!telemetry_on(app))
        return;
    auto identifier = installation_id(app.state<Services>());
    if (!identifier)
        return;
    auto event_id = new_uuid_v4();
    if (!event_id)
        return;
    auto body = usage_report_body(event, *event_id, *identifier, app.context().package.version);
    // Reports are fire-and-forget: the answer and every failure are dropped.
    (void)post_usage_report(usage_settings(default_usage_server()), body);
}

} // namespace quillmark::services
