// Prints how long PNG encoding of a synthetic desktop takes, and how large the files are:
// a memcpy of the pixels (the floor), libpng at zlib level 1 with every filter tried per row, and
// the project's encoder on 1, 2, 4 and all hardware threads.

#include "codec/png_encode.h"
#include "tests/bench/support/synthetic_desktop.h"

#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <thread>
#include <vector>

namespace {

// Times PNG encoding of synthetic desktops at three resolutions and compares the results. measure
// runs the work several times and records wall-clock time, process CPU time and the byte count the
// work returns. It keeps the run with the median wall time. For each resolution, main measures a
// plain memcpy as a floor and libpng as the baseline, then PngEncoder at several thread counts.
// print shows each result as a speed and a size relative to the baseline.
struct Figure {
    double milliseconds;     // wall clock
    double cpu_milliseconds; // all threads of the process
    std::size_t bytes;
};

double process_cpu_milliseconds()
{
    timespec now {};
    // This clock adds up the CPU time of every thread, so a multithreaded encode can show more CPU
    // than wall time.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    // For example, 2 s plus 500,000,000 ns gives 2500 ms.
    return double(now.tv_sec) * 1000 + double(now.tv_nsec) / 1e6;
}

// The run of median wall-clock time among several.
Figure measure(int runs, std::function<std::size_t()> const& work)
{
    std::vector<Figure> figures;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        auto cpu_start = process_cpu_milliseconds();
        // work returns the encoded size; a return of 0 marks a failed encode.
        auto bytes = work();
        auto cpu = process_cpu_milliseconds() - cpu_start;
        auto wall =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        figures.push_back({ wall, cpu, bytes });
    }
    // Only wall time decides the order, so the CPU time and byte count reported come from that
    // same run and are not their own medians.
    std::sort(figures.begin(), figures.end(),
              [](Figure const& a, Figure const& b) { return a.milliseconds < b.milliseconds; });
    // With 9 runs this is index 4; runs must be at least 1, or there is nothing to index.
    return figures[figures.size() / 2];
}

void append_to_vector(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    // This appends, so the caller must clear the vector first, as encode_with_libpng does.
    out->insert(out->end(), data, data + length);
}

std::size_t encode_with_libpng(bench::Desktop const& desktop, std::vector<std::uint8_t>& out)
{
    out.clear();
    auto* png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    auto* info = png_create_info_struct(png);
    // A libpng error jumps here, and the encode reports 0 bytes.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return 0;
    }
    png_set_write_fn(png, &out, append_to_vector, nullptr);
    png_set_compression_level(png, 1);
    // With every filter enabled, libpng picks a filter for each row itself.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_set_IHDR(png, info, desktop.width, desktop.height, 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    // Rows are tightly packed at 4 bytes per pixel, so row y starts at y * width * 4.
    for (std::uint32_t y = 0; y < desktop.height; ++y)
        png_write_row(png, desktop.rgba.data() + std::size_t(y) * desktop.width * 4);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out.size();
}

void print(char const* what, Figure figure, Figure baseline)
{
    // The size change is relative to the baseline: 1,100,000 bytes against 1,000,000 prints +10.00
    // %. A baseline of 0 bytes prints 0.0 instead of dividing by zero.
    std::printf("  %-28s %9.1f ms (cpu %7.1f ms) %12zu bytes  %6.2fx faster  %+6.2f %% size\n",
                what, figure.milliseconds, figure.cpu_milliseconds, figure.bytes,
                baseline.milliseconds / figure.milliseconds,
                baseline.bytes ? 100.0 * (double(figure.bytes) - double(baseline.bytes)) /
                                     double(baseline.bytes)
                               : 0.0);
}

} // namespace

int main()
{
    struct Resolution {
        std::uint32_t width, height;
        int runs;
    };
    auto hardware = std::max(1u, std::thread::hardware_concurrency());
    for (auto resolution : { Resolution { 1920, 1080, 9 }, Resolution { 3840, 2160, 7 },
                             Resolution { 7680, 4320, 3 } }) {
        auto desktop = bench::make_desktop(resolution.width, resolution.height);
        std::printf("%ux%u RGBA (%zu bytes of pixels), median of %d runs\n", resolution.width,
                    resolution.height, desktop.rgba.size(), resolution.runs);
        std::vector<std::uint8_t> copy(desktop.rgba.size());
        // This copy is the floor: no encoder can go faster than touching every byte once.
        auto floor = measure(resolution.runs, [&] {
            std::memcpy(copy.data(), desktop.rgba.data(), desktop.rgba.size());
            return copy.size();
        });
        std::vector<std::uint8_t> libpng_out;
        auto baseline =
            measure(resolution.runs, [&] { return encode_with_libpng(desktop, libpng_out); });
        std::printf("  %-28s %9.1f ms\n", "memcpy of the pixels", floor.milliseconds);
        // Passed as its own baseline, libpng always prints 1.00x and +0.00 %.
        print("libpng level 1, all filters", baseline, baseline);
        codec::ImageView view { desktop.width, desktop.height, codec::ColorType::Rgba,
                                codec::BitDepth::Eight, desktop.rgba };
        // If the hardware count is 1, 2 or 4, that thread count is measured twice.
        for (auto threads : { 1u, 2u, 4u, hardware }) {
            codec::PngEncoder encoder(threads);
            std::vector<std::uint8_t> png;
            auto figure = measure(resolution.runs, [&] {
                if (!encoder.encode(view, png))
                    return std::size_t(0);
                return png.size();
            });
            char label[64];
            std::snprintf(label, sizeof label, "PngEncoder, %u thread%s", threads,
                          threads == 1 ? "" : "s");
            print(label, figure, baseline);
        }
    }
}
