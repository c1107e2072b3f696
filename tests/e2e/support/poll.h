#pragma once

#include <chrono>
#include <functional>

namespace e2e {

using namespace std::chrono_literals;

// Looks at done() every interval until it holds or limit has passed: a bounded poll for state
// that another process changes and that sends this process no event. Whether done() held.
bool poll_until(std::function<bool()> const& done, std::chrono::milliseconds limit,
                std::chrono::milliseconds interval = 20ms);

} // namespace e2e
