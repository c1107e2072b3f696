// Prints how long reading the virtual desktop takes: the first read (connection, segment,
// first touch of its pages), repeated reads, and the pixel conversion alone on a buffer of the
// same size. Run it inside an X session, e.g.
//   QUILLMARK_TEST_SCREEN=3840x2160x24 tests/harness/x_session.sh build/bin/screen_grab_bench
#include "platform/internal/pixel_rows.h"
#include "platform/screen.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using Clock = std::chrono::steady_clock;

static double milliseconds_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

static void print_figures(char const* what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    std::printf("%-28s median %8.2f ms   min %8.2f ms   max %8.2f ms   (%zu runs)\n", what,
                times[times.size() / 2], times.front(), times.back(), times.size());
}

int main()
{
    constexpr int runs = 20;
    platform::ScreenReader reader;

    auto start = Clock::now();
    auto first = reader.read_virtual_screen();
    double first_time = milliseconds_since(start);
    if (!first) {
        std::fprintf(stderr, "read failed: %s\n", first.error().c_str());
        return 1;
    }
    auto area = first->area;
    std::printf("desktop %ux%u at %d,%d\n", area.width, area.height, area.x, area.y);
    std::printf("%-28s %8.2f ms\n", "first read", first_time);

    std::vector<double> reads;
    for (int i = 0; i < runs; ++i) {
        start = Clock::now();
        auto again = reader.read_virtual_screen();
        reads.push_back(milliseconds_since(start));
        if (!again) {
            std::fprintf(stderr, "read failed: %s\n", again.error().c_str());
            return 1;
        }
    }
    print_figures("read (grab + convert)", reads);

    std::vector<std::uint8_t> buffer(std::size_t(area.width) * area.height * 4, 0x40);
    std::vector<double> conversions;
    for (int i = 0; i < runs; ++i) {
        start = Clock::now();
        platform::internal::bgrx_rows_to_rgba(buffer.data(), area.width, area.height,
                                              4 * std::size_t(area.width));
        conversions.push_back(milliseconds_since(start));
    }
    print_figures("convert alone", conversions);
    return 0;
}
