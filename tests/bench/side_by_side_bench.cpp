// Quillmark and the screenshot tool Linux users pick today (Flameshot) side by side, in the X
// session and session bus this runs in, over a photo-like wallpaper that is hard to compress:
//   - hotkey to editor painted (Quillmark's 200 ms pause taken off; the peer has none): a window
//     that covers the screen is viewable and 16 probe pixels equal the tool's settled overlay
//     (recorded 3 s after a warm-up trigger) within 3 per channel, polled every millisecond;
//   - start to tray icon registered (the peer: its daemon's start);
//   - the PSS of the tool's whole process tree idle in the tray and some time after the editor
//     closed, and a capture after that idle time;
//   - the CPU time of one trigger, editor, Escape cycle;
//   - Ctrl+S on a whole-screen selection to the PNG file complete, and that file's size.
// Both tools are started afresh in every repetition, in turn. Quillmark is triggered by an XTest
// PrintScreen, the peer by `flameshot gui` with its daemon running. Run it through
// tests/bench/side_by_side.sh, which installs the peer and ImageMagick and makes the session;
// it prints figures and never fails on time.
//   side_by_side_bench [--repetitions N] [--idle-seconds S]

#include "tests/bench/support/process_memory.h"
#include "tests/bench/support/process_tree.h"
#include "tests/bench/support/screen_watch.h"
#include "tests/support/fake_status_notifier_host.h"
#include "tests/support/file_bytes.h"
#include "tests/support/poll_until.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int tolerance = 3;
constexpr auto overlay_settle = 3s;
constexpr auto long_wait = 30s;
constexpr auto poll_interval = 1ms;

double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The session's folder, removed when the benchmark stops early.
fs::path s_folder;

[[noreturn]] void stop(std::string const& why)
{
    std::fprintf(stderr, "side_by_side_bench: %s\n", why.c_str());
    bench::end_started_programs();
    if (!s_folder.empty())
        fs::remove_all(s_folder);
    std::exit(1);
}

// A tool that did not do what a repetition waited for (the peer now and then shows no tray icon
// or no editor within 30 s): the repetition is run again, with the tool started afresh.
struct ToolFailed {
    std::string why;
};
constexpr int attempts_per_repetition = 3;

[[noreturn]] void tool_failed(std::string why)
{
    throw ToolFailed { std::move(why) };
}

// How one tool is started, triggered and saved from.
struct Tool {
    std::string name;
    std::vector<std::string> start;
    // Subtracted from its hotkey-to-painted time.
    double pause_ms = 0;
    fs::path save_folder;
    // Sends the trigger; a program it starts for that is returned, to be counted in the cycle.
    std::function<std::unique_ptr<bench::StartedProgram>(bench::ScreenWatch&, fs::path const&)>
        trigger;
    bench::Probes overlay {};
};

struct Sample {
    double tray_ms = 0;
    double idle_pss = 0;
    std::map<std::string, double> idle_by_process;
    double painted_ms = 0;
    double cycle_cpu_ms = 0;
    std::optional<double> pss_after_idle;
    std::map<std::string, double> after_idle_by_process;
    std::optional<double> painted_after_idle_ms;
    double save_ms = 0;
    std::uintmax_t file_bytes = 0;
    std::string file_size_name;
};

struct Session {
    bench::ScreenWatch screen;
    test::FakeStatusNotifierHost host;
    test::TempDir folder;
    int repetitions = 7;
    std::chrono::seconds idle = long_wait;
};

// Runs a tool's program; it is ended (with everything it started) when the result goes.
struct Running {
    bench::StartedProgram program;
    double tray_ms;
};

Running start_tool(Session& session, Tool const& tool)
{
    auto before = session.host.registrations().size();
    auto start = Clock::now();
    bench::StartedProgram program(tool.start, session.folder / (tool.name + ".log"));
    if (!test::poll_until([&] { return session.host.registrations().size() > before; }, 30s,
                          poll_interval))
        tool_failed(tool.name + " registered no tray icon within 30 s");
    return { std::move(program), ms_since(start) };
}

// Until the tree has used no CPU for a second (at most 20 s).
void wait_until_quiet(pid_t root)
{
    auto last = bench::tree_cpu_ms(root);
    auto quiet_since = Clock::now();
    auto start = Clock::now();
    while (Clock::now() - quiet_since < 1s && Clock::now() - start < 20s) {
        std::this_thread::sleep_for(100ms);
        auto now = bench::tree_cpu_ms(root);
        if (now != last)
            quiet_since = Clock::now();
        last = now;
    }
}

void rest_pointer(bench::ScreenWatch& screen)
{
    screen.move_pointer(int(screen.width() / 16), int(screen.height() / 16));
}

// From the trigger until the editor is painted, in ms; the trigger's program in started.
double trigger_until_painted(Session& session, Tool const& tool,
                             std::unique_ptr<bench::StartedProgram>& started)
{
    auto& screen = session.screen;
    auto start = Clock::now();
    started = tool.trigger(screen, session.folder.path());
    if (!test::poll_until(
            [&] {
                return screen.full_screen_window_viewable() &&
                       screen.probes_match(tool.overlay, tolerance);
            },
            30s, poll_interval))
        tool_failed(tool.name + "'s editor was not painted within 30 s");
    return ms_since(start);
}

void wait_until_closed(Session& session, Tool const& tool)
{
    if (!test::poll_until([&] { return !session.screen.full_screen_window_viewable(); }, 30s,
                          poll_interval))
        tool_failed(tool.name + "'s editor did not close within 30 s");
}

void close_editor(Session& session, Tool const& tool)
{
    session.screen.press_key("Escape");
    wait_until_closed(session, tool);
}

// The settled overlay: the probes 3 s after a trigger, in a run of its own.
void record_overlay(Session& session, Tool& tool)
{
    auto running = start_tool(session, tool);
    wait_until_quiet(running.program.pid());
    rest_pointer(session.screen);
    auto started = tool.trigger(session.screen, session.folder.path());
    if (!test::poll_until([&] { return session.screen.full_screen_window_viewable(); }, 30s,
                          poll_interval))
        tool_failed(tool.name + " showed no editor within 30 s");
    // Settled: at least 3 s after the trigger and unchanged for a second (a loaded machine may
    // take longer to paint).
    std::this_thread::sleep_for(overlay_settle);
    auto settled = session.screen.probes();
    for (int second = 0; second < 30; ++second) {
        std::this_thread::sleep_for(1s);
        auto now = session.screen.probes();
        if (now == settled)
            break;
        settled = now;
    }
    tool.overlay = settled;
    close_editor(session, tool);
}

// The size of the PNG file, once its last chunk is written.
std::optional<std::uintmax_t> complete_png_size(fs::path const& file)
{
    static constexpr unsigned char end_chunk[] = { 0, 0, 0, 0, 'I', 'E', 'N', 'D',
                                                   0xAE, 0x42, 0x60, 0x82 };
    std::error_code error;
    auto size = fs::file_size(file, error);
    if (error || size < sizeof end_chunk)
        return std::nullopt;
    std::ifstream stream(file, std::ios::binary);
    stream.seekg(std::streamoff(size - sizeof end_chunk));
    unsigned char tail[sizeof end_chunk] = {};
    stream.read(reinterpret_cast<char*>(tail), sizeof tail);
    if (!stream || std::memcmp(tail, end_chunk, sizeof tail) != 0)
        return std::nullopt;
    return size;
}

std::string png_size_name(fs::path const& file)
{
    auto bytes = test::file_bytes(file);
    if (bytes.size() < 24)
        return "?";
    auto be32 = [&](std::size_t at) {
        return (unsigned(std::uint8_t(bytes[at])) << 24) |
               (unsigned(std::uint8_t(bytes[at + 1])) << 16) |
               (unsigned(std::uint8_t(bytes[at + 2])) << 8) | unsigned(std::uint8_t(bytes[at + 3]));
    };
    return std::to_string(be32(16)) + "x" + std::to_string(be32(20));
}

// Selects the whole screen with a drag from corner to corner, presses Ctrl+S and waits until the
// PNG file is complete.
void save_whole_screen(Session& session, Tool const& tool, Sample& sample)
{
    auto& screen = session.screen;
    int right = int(screen.width()) - 1;
    int bottom = int(screen.height()) - 1;
    screen.move_pointer(0, 0);
    std::this_thread::sleep_for(50ms);
    screen.press_button();
    constexpr int steps = 10;
    for (int step = 1; step <= steps; ++step) {
        std::this_thread::sleep_for(20ms);
        screen.move_pointer(right * step / steps, bottom * step / steps);
    }
    std::this_thread::sleep_for(50ms);
    screen.release_button();
    // The whole screen selected lifts the veil: the probes leave the overlay and then stand
    // still, and the tool has taken the release.
    auto selected = test::poll_until(
        [&] {
            auto before = screen.probes();
            std::this_thread::sleep_for(200ms);
            return before == screen.probes() && !screen.probes_match(tool.overlay, tolerance);
        },
        30s, poll_interval);
    if (!selected)
        tool_failed(tool.name + " showed no whole-screen selection within 30 s");
    std::this_thread::sleep_for(300ms);
    for (auto const& entry : fs::directory_iterator(tool.save_folder))
        fs::remove(entry.path());

    auto start = Clock::now();
    screen.key_down("Control_L");
    screen.press_key("s");
    screen.key_up("Control_L");
    std::optional<fs::path> saved;
    if (!test::poll_until(
            [&] {
                for (auto const& entry : fs::directory_iterator(tool.save_folder))
                    if (entry.path().extension() == ".png")
                        if (auto size = complete_png_size(entry.path())) {
                            sample.file_bytes = *size;
                            saved = entry.path();
                            return true;
                        }
                return false;
            },
            60s, poll_interval))
        tool_failed(tool.name + " saved no PNG file within 60 s");
    sample.save_ms = ms_since(start);
    sample.file_size_name = png_size_name(*saved);
    wait_until_closed(session, tool);
}

Sample run_repetition(Session& session, Tool const& tool)
{
    Sample sample;
    auto running = start_tool(session, tool);
    sample.tray_ms = running.tray_ms;
    auto root = running.program.pid();
    wait_until_quiet(root);
    for (auto const& process : bench::process_tree_memory(root)) {
        sample.idle_pss += double(process.pss_kib) / 1024;
        sample.idle_by_process[process.name] += double(process.pss_kib) / 1024;
    }

    rest_pointer(session.screen);
    auto cpu_before = bench::tree_cpu_ms(root);
    std::unique_ptr<bench::StartedProgram> started;
    sample.painted_ms = trigger_until_painted(session, tool, started) - tool.pause_ms;
    close_editor(session, tool);
    std::this_thread::sleep_for(1s); // what the closing leaves to do (collection, freeing)
    sample.cycle_cpu_ms =
        bench::tree_cpu_ms(root) - cpu_before + (started ? started->cpu_ms() : 0.0);
    started.reset();

    if (session.idle.count() > 0) {
        std::this_thread::sleep_for(session.idle - 1s);
        sample.pss_after_idle = 0;
        for (auto const& process : bench::process_tree_memory(root)) {
            *sample.pss_after_idle += double(process.pss_kib) / 1024;
            sample.after_idle_by_process[process.name] += double(process.pss_kib) / 1024;
        }
    }
    rest_pointer(session.screen);
    auto after_idle = trigger_until_painted(session, tool, started) - tool.pause_ms;
    if (session.idle.count() > 0)
        sample.painted_after_idle_ms = after_idle;
    save_whole_screen(session, tool, sample);
    started.reset();
    return sample;
}

struct Figure {
    double median, minimum, maximum;
};

Figure figure_of(std::vector<double> values)
{
    std::ranges::sort(values);
    return { values[values.size() / 2], values.front(), values.back() };
}

std::string format(Figure const& f, char const* unit)
{
    char text[96];
    std::snprintf(text, sizeof text, "%.0f %s (%.0f–%.0f)", f.median, unit, f.minimum, f.maximum);
    return text;
}

void print_row(char const* measure, std::vector<Sample> const& ours,
               std::vector<Sample> const& peers, std::function<std::optional<double>(Sample const&)>
                   value, char const* unit)
{
    auto collect = [&](std::vector<Sample> const& samples) {
        std::vector<double> values;
        for (auto const& sample : samples)
            if (auto v = value(sample))
                values.push_back(*v);
        return values;
    };
    auto a = collect(ours);
    auto b = collect(peers);
    if (a.empty() || b.empty())
        return;
    auto fa = figure_of(a);
    auto fb = figure_of(b);
    // A ratio of two small differences says nothing.
    char ratio[32] = "–";
    if (fb.median >= 1 && fa.median >= 1)
        std::snprintf(ratio, sizeof ratio, "%.2f×", fa.median / fb.median);
    std::printf("| %s | %s | %s | %s |\n", measure, format(fa, unit).c_str(),
                format(fb, unit).c_str(), ratio);
}

std::string by_process(std::vector<Sample> const& samples,
                       std::map<std::string, double> Sample::*field = &Sample::idle_by_process)
{
    std::map<std::string, std::vector<double>> values;
    for (auto const& sample : samples)
        for (auto const& [name, pss] : sample.*field)
            values[name].push_back(pss);
    std::string text;
    for (auto& [name, pss] : values) {
        char part[96];
        std::snprintf(part, sizeof part, "%s%s %.0f", text.empty() ? "" : ", ", name.c_str(),
                      figure_of(pss).median);
        text += part;
    }
    return text;
}

void print_table(Session const& session, std::vector<Tool> const& tools,
                 std::vector<std::vector<Sample>> const& samples)
{
    auto const& ours = samples[0];
    auto const& peers = samples[1];
    std::printf("\n%ux%u, %d repetitions, median (min–max)\n\n", session.screen.width(),
                session.screen.height(), session.repetitions);
    std::printf("| measure | %s | %s | ratio |\n|---|---|---|---|\n", tools[0].name.c_str(),
                tools[1].name.c_str());
    print_row("hotkey → editor painted (pause taken off)", ours, peers,
              [](Sample const& s) { return s.painted_ms; }, "ms");
    auto idle_name = std::to_string(session.idle.count()) + " s";
    print_row(("the same after " + idle_name + " idle").c_str(), ours, peers,
              [](Sample const& s) { return s.painted_after_idle_ms; }, "ms");
    print_row("start → tray icon registered", ours, peers,
              [](Sample const& s) { return s.tray_ms; }, "ms");
    print_row("PSS of the whole tree, idle in the tray", ours, peers,
              [](Sample const& s) { return s.idle_pss; }, "MiB");
    print_row(("PSS " + idle_name + " after closing the editor").c_str(), ours, peers,
              [](Sample const& s) { return s.pss_after_idle; }, "MiB");
    print_row("  that minus idle", ours, peers,
              [](Sample const& s) -> std::optional<double> {
                  if (!s.pss_after_idle)
                      return std::nullopt;
                  return *s.pss_after_idle - s.idle_pss;
              },
              "MiB");
    print_row("CPU time of one trigger → editor → Escape cycle", ours, peers,
              [](Sample const& s) { return s.cycle_cpu_ms; }, "ms");
    print_row("Ctrl+S → whole-screen PNG complete", ours, peers,
              [](Sample const& s) { return s.save_ms; }, "ms");
    print_row("that file's size", ours, peers,
              [](Sample const& s) { return double(s.file_bytes); }, "B");
    std::printf("\nidle PSS by process (MiB): %s: %s; %s: %s\n", tools[0].name.c_str(),
                by_process(ours).c_str(), tools[1].name.c_str(), by_process(peers).c_str());
    if (session.idle.count() > 0)
        std::printf("PSS by process %s after closing the editor (MiB): %s: %s; %s: %s\n",
                    idle_name.c_str(), tools[0].name.c_str(),
                    by_process(ours, &Sample::after_idle_by_process).c_str(),
                    tools[1].name.c_str(), by_process(peers, &Sample::after_idle_by_process).c_str());
    std::printf("saved picture: %s %s, %s %s\n", tools[0].name.c_str(),
                ours.front().file_size_name.c_str(), tools[1].name.c_str(),
                peers.front().file_size_name.c_str());
}

// The wallpaper: ImageMagick's plasma fractal with seed 7, slightly blurred, on the root window.
void show_wallpaper(Session& session)
{
    auto file = session.folder / "wallpaper.png";
    auto size = std::to_string(session.screen.width()) + "x" + std::to_string(session.screen.height());
    if (test::run_command({ "/usr/bin/convert", "-size", size, "-seed", "7", "plasma:fractal",
                            "-blur", "0x1", file.string() }) != 0)
        stop("ImageMagick could not make the wallpaper");
    // display ends with status 1 after it has set the root window's background: look instead.
    (void)test::run_command({ "/usr/bin/display", "-window", "root", file.string() });
    auto probes = session.screen.probes();
    if (std::ranges::all_of(probes, [](std::uint32_t pixel) { return pixel == 0; }))
        stop("ImageMagick could not show the wallpaper");
}

void write_file(fs::path const& file, std::string const& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

std::vector<Tool> make_tools(Session& session)
{
    auto data_home = fs::path(std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "");
    auto config_home =
        fs::path(std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "");
    if (data_home.empty() || config_home.empty())
        stop("XDG_DATA_HOME and XDG_CONFIG_HOME must name the session's private folders");

    Tool ours;
    ours.name = "Quillmark";
    ours.start = { QUILLMARK_PROGRAM, "--tray" };
    ours.pause_ms = 200;
    ours.save_folder = session.folder / "quillmark-shots";
    write_file(data_home / "Quillmark" / "settings.json",
               R"({"hotkey":"PrintScreen","folder":")" + ours.save_folder.string() +
                   R"(","autostart":false,"telemetry":false})");
    ours.trigger = [](bench::ScreenWatch& screen, fs::path const&) {
        screen.press_key("Print");
        return std::unique_ptr<bench::StartedProgram>();
    };

    Tool peer;
    peer.name = "Flameshot";
    peer.start = { "flameshot" };
    peer.save_folder = session.folder / "flameshot-shots";
    // The peer refuses a save folder that does not exist.
    for (auto const* tool : { &ours, &peer })
        fs::create_directories(tool->save_folder);
    write_file(config_home / "flameshot" / "flameshot.ini",
               "[General]\nsavePath=" + peer.save_folder.string() +
                   "\nsavePathFixed=true\nshowStartupLaunchMessage=false\nshowHelp=false\n"
                   "showDesktopNotification=false\ndisabledTrayIcon=false\ncheckForUpdates=false\n"
                   "showSidePanelButton=false\nstartupLaunch=false\n");
    peer.trigger = [](bench::ScreenWatch&, fs::path const& folder) {
        return std::make_unique<bench::StartedProgram>(
            std::vector<std::string> { "flameshot", "gui" }, folder / "flameshot-gui.log");
    };
    return { ours, peer };
}

} // namespace

int main(int argc, char** argv)
{
    Session session;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        int value = std::atoi(argv[i + 1]);
        if (option == "--repetitions" && value > 0)
            session.repetitions = value;
        else if (option == "--idle-seconds" && value >= 0)
            session.idle = std::chrono::seconds(value);
        else
            stop("usage: side_by_side_bench [--repetitions N] [--idle-seconds S]");
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    s_folder = session.folder.path();
    show_wallpaper(session);
    auto tools = make_tools(session);
    // The programs of a failed attempt have ended by the time the next one starts.
    auto with_attempts = [](auto&& run) {
        for (int attempt = 1;; ++attempt) {
            try {
                return run();
            } catch (ToolFailed const& failed) {
                if (attempt == attempts_per_repetition)
                    stop(failed.why);
                std::fprintf(stderr, "side_by_side_bench: %s; again\n", failed.why.c_str());
            }
        }
    };
    for (auto& tool : tools)
        with_attempts([&] { record_overlay(session, tool); });

    std::vector<std::vector<Sample>> samples(tools.size());
    for (int repetition = 0; repetition < session.repetitions; ++repetition)
        for (std::size_t t = 0; t < tools.size(); ++t) {
            auto sample = with_attempts([&] { return run_repetition(session, tools[t]); });
            std::printf("%d %-10s tray %6.0f ms  painted %6.0f ms  cycle CPU %6.0f ms  idle PSS "
                        "%5.0f MiB  save %6.0f ms  %9ju B\n",
                        repetition + 1, tools[t].name.c_str(), sample.tray_ms, sample.painted_ms,
                        sample.cycle_cpu_ms, sample.idle_pss, sample.save_ms, sample.file_bytes);
            samples[t].push_back(std::move(sample));
        }
    print_table(session, tools, samples);
    return 0;
}
