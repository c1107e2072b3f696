/*
 * Runs the background services thread. A tick counter decides when activity is reported and
 * updates are checked, and every tick tries to announce the release stored in Services. A release
 * found by a check started from a command is therefore announced too.
 */
#include "app/services/services_loop.h"

#include "app/services/services.h"
#include "app/services/update_check.h"
#include "app/services/update_info.h"
#include "app/services/usage.h"
#include "app/state.h"
#include "framework/app.h"

#include <thread>

namespace quillmark::services {

static void announce_found_update(framework::App& app,
                                  OpenSettingsWindow const& open_settings_window)
{
    auto& services = app.state<Services>();
    // Nothing is remembered when the announcement is skipped, so the same release is announced on
    // a later tick once the capture or install is over.
    if (app.state<State>().capturing.is_set() || services.update_installing.is_set())
        return;
    auto found = services.found_update.copy();
    if (!found)
        return;
    auto info = make_update_info(*found);
    if (services.announced_version.copy() == info.version)
        return;
    // This thread is the only writer of announced_version, so the look and the replace need no
    // common lock.
    services.announced_version.replace(info.version);
    open_settings_window(app);
    app.emit("update-available", update_info_value(info));
}

void services_tick(framework::App& app, OpenSettingsWindow const& open_settings_window,
                   std::uint64_t n, LoopSchedule const& schedule)
{
    // With report_every 60 and check_every 360, tick 0 reports and checks, tick 60 only reports,
    // and tick 360 does both again.
    if (n % schedule.report_every == 0)
        report_usage(app, "active");
    if (n % schedule.check_every == 0)
        (void)check_for_update(app);
    announce_found_update(app, open_settings_window);
}

void services_loop(framework::App& app, OpenSettingsWindow open_settings_window,
                   LoopSchedule schedule)
{
    std::this_thread::sleep_for(schedule.first_delay);
    for (std::uint64_t n = 0;; ++n) {
        services_tick(app, open_settings_window, n, schedule);
        std::this_thread::sleep_for(schedule.tick_period);
    }
}

} // namespace quillmark::services
