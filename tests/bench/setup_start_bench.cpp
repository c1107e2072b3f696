// The setup program against the main program, in the same run: from the start of the process to
// the first paint of its window (quillmark-setup: the setup page; quillmark: its settings
// window), and the memory (PSS) of its process tree, web processes included, while the page shows.
// Run it inside tests/harness/x_session.sh; it prints figures and never fails on time.

#include "tests/bench/support/process_memory.h"
#include "tests/e2e/support/program.h"
#include "tests/e2e/support/screen_pixels.h"
#include "tests/e2e/support/x_windows.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int runs = 5;

struct Subject {
    char const* name;
    std::filesystem::path program;
    std::string_view title;
    std::vector<double> paint_ms {};
    std::vector<double> pss_mib {};
};

double median(std::vector<double> values)
{
    std::ranges::sort(values);
    return values.empty() ? 0 : values[values.size() / 2];
}

void measure_once(Subject& subject, e2e::XWindows const& windows)
{
    auto const started = std::chrono::steady_clock::now();
    e2e::Program program({ .program = subject.program });
    auto window = windows.wait_for_window(subject.title, e2e::WindowState::Viewable);
    if (!window || !e2e::wait_for_painted(*window))
        return;
    subject.paint_ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    // The memory once the page has settled.
    e2e::wait_for_page(*window);
    long total = 0;
    for (auto const& process : bench::process_tree_memory(program.pid()))
        total += process.pss_kib;
    subject.pss_mib.push_back(total / 1024.0);
    // Leaving the scope kills the program's process group and reaps the program.
}

} // namespace

int main()
{
    e2e::XWindows windows;
    Subject setup { "quillmark-setup, setup page", QUILLMARK_SETUP_PROGRAM, "Установка Quillmark" };
    Subject main_program { "quillmark, settings window", e2e::program_path(), "Quillmark" };
    for (int run = 0; run < runs; ++run) {
        for (auto* subject : { &setup, &main_program })
            measure_once(*subject, windows);
    }
    std::printf("setup start bench (medians of %d runs)\n", runs);
    for (auto const* subject : { &setup, &main_program })
        std::printf("  %-30s start to first paint %8.1f ms   PSS of the tree %7.1f MiB\n",
                    subject->name, median(subject->paint_ms), median(subject->pss_mib));
    auto main_ms = median(main_program.paint_ms);
    if (main_ms > 0)
        std::printf("  setup / main first paint: %.2f×\n", median(setup.paint_ms) / main_ms);
}
