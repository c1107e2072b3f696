#pragma once

#include <functional>

namespace bench {

// Runs work the given number of times and gives the median of its times in milliseconds.
double median_milliseconds(int runs, std::function<void()> const& work);

} // namespace bench
