#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace platform {

// Calls a tick every period on the thread that runs the default main loop (the UI thread),
// until the tick answers false, stop() runs or the timer ends. Created, used and destroyed on
// that thread. The tick must not start or stop its own timer: it answers false to end it.
class RepeatingTimer {
  public:
    using Tick = std::move_only_function<bool()>;

    RepeatingTimer();
    ~RepeatingTimer();
    RepeatingTimer(RepeatingTimer const&) = delete;
    RepeatingTimer& operator=(RepeatingTimer const&) = delete;

    // Starts anew: a running timer is stopped first, and the first tick comes one period on.
    void start(std::chrono::milliseconds period, Tick tick);
    void stop();
    bool is_running() const;

  private:
    struct Running;
    std::unique_ptr<Running> m_running;
};

} // namespace platform
