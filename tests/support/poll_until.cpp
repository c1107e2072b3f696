/*
 * Polls done() on the steady clock, which changes to the wall clock cannot move, sleeping interval
 * between looks.
 */
#include "tests/support/poll_until.h"

#include <thread>

namespace test {

bool poll_until(std::function<bool()> const& done, std::chrono::milliseconds limit,
                std::chrono::milliseconds interval)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        // At the deadline done() is asked once more, so a state reached during the last sleep
        // still counts.
        if (std::chrono::steady_clock::now() >= deadline)
            return done();
        std::this_thread::sleep_for(interval);
    }
    return true;
}

} // namespace test
