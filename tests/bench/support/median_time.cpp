/*
 * Times each run with the steady clock and returns the middle duration after sorting.
 */
#include "tests/bench/support/median_time.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

double median_milliseconds(int runs, std::function<void()> const& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(times.begin(), times.end());
    // For an even count this is the upper middle: 4 runs give index 2, the third fastest.
    return times[times.size() / 2];
}

} // namespace bench
