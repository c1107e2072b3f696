// Figures of the capture editor page in the real engine, driven by editor_pages/editor_bench.js
// with real pointer and key input: a capture's load (from "capture-ready" to editor_ready, the
// image decoded and painted) at 1920x1080 and 3840x2160, of a synthetic desktop and of a
// photo-like one that is hard to compress; the export of a full-screen region of the photo-like
// capture (from the save key to the save_image call at the backend, the text's size, and the
// backend's decoding of it); and the frames during drags at 3840x2160. The captures are encoded as
// the capture flow encodes them. Run it inside an X session at least 3840x2160:
//   QUILLMARK_TEST_SCREEN=3840x2160x24 tests/harness/x_session.sh build/bin/editor_bench
// It prints figures and never fails on time.

#include "app/image_data.h"
#include "app/screen_capture.h"
#include "codec/base64.h"
#include "codec/png_encode.h"
#include "framework/app.h"
#include "framework/invocation.h"
#include "tests/bench/support/photo_desktop.h"
#include "tests/bench/support/synthetic_desktop.h"
#include "tests/page/page_host.h"

#include "embedded/bench_editor_pages.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using framework::Invocation;
using framework::Json;

struct Capture {
    std::string kind; // "synthetic" or "photo"
    std::uint32_t width;
    std::uint32_t height;
    std::size_t png_bytes;
    std::string text; // base64 of the PNG file
};

// One named row of samples, printed in the order the rows were first filled.
struct Row {
    std::string name;
    std::string unit;
    std::vector<double> samples;
};

struct Bench {
    std::vector<Capture> captures;
    Capture const* current = nullptr;
    double load_started = 0;
    double capture_answered = 0;
    std::optional<double> save_arrived;
    std::size_t save_length = 0;
    std::vector<Row> rows;

    std::vector<double>& row(std::string const& name, std::string const& unit = "ms")
    {
        for (auto& row : rows)
            if (row.name == name)
                return row.samples;
        rows.push_back({ name, unit, {} });
        return rows.back().samples;
    }
};

// Milliseconds since the epoch, on the clock of the page's performance.timeOrigin.
double epoch_ms()
{
    using namespace std::chrono;
    return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

double steady_ms()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double percentile(std::vector<double> values, double fraction)
{
    std::ranges::sort(values);
    auto rank = std::size_t(std::ceil(fraction * double(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

std::string size_name(std::uint32_t width, std::uint32_t height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

std::string capture_name(Capture const& capture)
{
    return capture.kind + " " + size_name(capture.width, capture.height);
}

Capture make_capture(std::string const& kind, bench::Desktop const& desktop)
{
    codec::ImageView view { desktop.width, desktop.height, codec::ColorType::Rgba,
                            codec::BitDepth::Eight, desktop.rgba };
    std::vector<std::uint8_t> png;
    codec::PngEncoder encoder { 0, quillmark::capture_compression };
    if (!encoder.encode(view, png)) {
        std::fprintf(stderr, "the capture could not be encoded\n");
        std::exit(1);
    }
    return { kind, desktop.width, desktop.height, png.size(), codec::base64_encode(png) };
}

void print_figures(Bench& bench)
{
    std::printf("editor bench\n");
    for (auto const& capture : bench.captures)
        std::printf("  capture %s: PNG %zu bytes, image text %zu bytes\n",
                    capture_name(capture).c_str(), capture.png_bytes, capture.text.size());
    for (auto const& row : bench.rows) {
        if (row.samples.empty())
            continue;
        std::printf("  %-58s median %9.1f  p95 %9.1f  %s  (%zu samples)\n", row.name.c_str(),
                    percentile(row.samples, 0.5), percentile(row.samples, 0.95), row.unit.c_str(),
                    row.samples.size());
    }
    std::fflush(stdout);
}

// Makes the capture of the given size the stored one and tells the page, as the capture flow
// does once the editor window has its size.
void start_load(Bench& bench, Invocation& invocation)
{
    auto kind = invocation.string_argument("kind");
    auto width = invocation.integer_argument("width");
    auto height = invocation.integer_argument("height");
    if (!kind || !width || !height)
        return invocation.reject("kind, width and height are needed");
    bench.current = nullptr;
    for (auto const& capture : bench.captures)
        if (capture.kind == *kind && capture.width == *width && capture.height == *height)
            bench.current = &capture;
    if (!bench.current)
        return invocation.reject("no capture of that size");
    invocation.resolve(nullptr);
    bench.load_started = steady_ms();
    invocation.app().emit("capture-ready", nullptr);
}

void answer_capture(Bench& bench, Invocation& invocation)
{
    auto const name = capture_name(*bench.current);
    auto arrived = steady_ms();
    bench.row("load " + name + ": capture-ready to get_capture call")
        .push_back(arrived - bench.load_started);
    auto record = Json::object();
    record["png"] = bench.current->text;
    record["x"] = 0;
    record["y"] = 0;
    record["width"] = bench.current->width;
    record["height"] = bench.current->height;
    invocation.resolve(std::move(record));
    bench.capture_answered = steady_ms();
    bench.row("load " + name + ": get_capture answered on the UI thread")
        .push_back(bench.capture_answered - arrived);
}

void note_ready(Bench& bench)
{
    auto const name = capture_name(*bench.current);
    auto now = steady_ms();
    bench.row("load " + name + ": get_capture answered to editor_ready")
        .push_back(now - bench.capture_answered);
    bench.row("load " + name + ": capture-ready to editor_ready")
        .push_back(now - bench.load_started);
}

// Takes a save as the backend would up to the file: the image text decoded; then answers as a
// cancelled save dialog, so that the editor stays open with its selection for the next run.
void take_save(Bench& bench, Invocation& invocation)
{
    bench.save_arrived = epoch_ms();
    auto data = invocation.string_argument("data");
    if (!data)
        return invocation.reject(data.error());
    bench.save_length = data->size();
    auto start = steady_ms();
    auto image = quillmark::decode_image_data(*data);
    auto decoded = steady_ms() - start;
    if (!image)
        return invocation.reject(image.error());
    auto const region = size_name(image->width(), image->height());
    bench.row("export " + region + ": save key to save_image at the backend");
    bench.row("export " + region + ": backend decodes the image text").push_back(decoded);
    bench.row("export " + region + ": image text", "bytes").push_back(double(data->size()));
    invocation.resolve(nullptr);
}

// Completes the export figures with the page's time of the save key; null until the save came.
void finish_export(Bench& bench, Invocation& invocation)
{
    auto key = invocation.argument("keyAt");
    auto region = invocation.string_argument("region");
    if (!key || !region)
        return invocation.reject("keyAt and region are needed");
    if (!bench.save_arrived)
        return invocation.resolve(nullptr);
    auto taken = *bench.save_arrived - key->get<double>();
    bench.row("export " + *region + ": save key to save_image at the backend").push_back(taken);
    bench.save_arrived.reset();
    invocation.resolve({ { "length", bench.save_length } });
}

void add_frames(Bench& bench, Invocation& invocation)
{
    auto const& payload = invocation.payload();
    auto gesture = payload.value("gesture", std::string("?"));
    for (auto const& [key, name] : { std::pair { "intervals", "frame interval" },
                                     std::pair { "busy", "main thread per frame" } }) {
        auto& samples = bench.row("drag 3840x2160, " + gesture + ": " + name);
        for (auto const& value : payload.value(key, Json::array()))
            samples.push_back(value.get<double>());
    }
    invocation.resolve(nullptr);
}

// The bench's own commands, and the program's commands whose timing it notes. editor_ready is
// left to the script too, so that the driver sees the call.
bool handle(Bench& bench, Invocation& invocation)
{
    auto const& command = invocation.command();
    if (command == "bench_load") {
        start_load(bench, invocation);
    } else if (command == "get_capture" && bench.current) {
        answer_capture(bench, invocation);
    } else if (command == "editor_ready" && bench.current) {
        note_ready(bench);
        return false;
    } else if (command == "save_image") {
        take_save(bench, invocation);
    } else if (command == "bench_saved") {
        finish_export(bench, invocation);
    } else if (command == "bench_frames") {
        add_frames(bench, invocation);
    } else if (command == "bench_report") {
        print_figures(bench);
        invocation.resolve(nullptr);
    } else {
        return false;
    }
    return true;
}

} // namespace

int main()
{
    auto bench = std::make_shared<Bench>();
    for (auto [width, height] : { std::pair { 1920u, 1080u }, std::pair { 3840u, 2160u } }) {
        bench->captures.push_back(make_capture("synthetic", bench::make_desktop(width, height)));
        auto photo = bench::make_photo_desktop(width, height);
        if (!photo) {
            std::fprintf(stderr, "ImageMagick could not make the photo-like capture\n");
            return 1;
        }
        bench->captures.push_back(make_capture("photo", *photo));
    }
    page_test::run_page(
        { .pages = &bench::editor_pages,
          .window_label = "editor",
          .width = 1920,
          .height = 1080,
          .backend = [bench](Invocation& invocation) { return handle(*bench, invocation); },
          .time_limit_seconds = 900 });
}
