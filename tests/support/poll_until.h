#pragma once

#include <chrono>
#include <functional>

namespace test {

// Looks at done() every interval until it holds or limit has passed: a bounded poll for state
// that another process changes and that sends this process no event. Whether done() held.
bool poll_until(std::function<bool()> const& done, std::chrono::milliseconds limit,
                std::chrono::milliseconds interval = std::chrono::milliseconds(20));

} // namespace test
