#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace framework {
class App;
}

namespace quillmark::services {

// The background thread's clock: the first tick after first_delay, then one tick_period after
// each tick's work; "active" on every report_every-th tick and an update check on every
// check_every-th, the first tick included.
struct LoopSchedule {
    std::chrono::milliseconds first_delay { std::chrono::seconds(10) };
    std::chrono::milliseconds tick_period { std::chrono::seconds(60) };
    std::uint64_t report_every = 60;
    std::uint64_t check_every = 360;
};

// Shows the settings window (nothing while a capture runs); the loop calls it to announce.
using OpenSettingsWindow = std::function<void(framework::App&)>;

// Tick n of the loop: reports "active" and checks for an update when due (the check runs on the
// calling thread; its outcome lands in found_update and its error is dropped), then announces
// the found update unless a capture or an install runs or its version was announced last:
// it remembers the version, opens the settings window and emits "update-available".
void services_tick(framework::App& app, OpenSettingsWindow const& open_settings_window,
                   std::uint64_t n, LoopSchedule const& schedule);

// The background thread's body: ticks for ever on the schedule. Never returns.
[[noreturn]] void services_loop(framework::App& app, OpenSettingsWindow open_settings_window,
                                LoopSchedule schedule = {});

} // namespace quillmark::services
