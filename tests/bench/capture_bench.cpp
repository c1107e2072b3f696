// Prints how long a capture takes without its pause (read_screen_image: the screen read and the
// PNG encoding, with the process's kept reader and encoder), each of the two steps alone, and how
// long scrot and maim, run as whole processes, take to save the same desktop to a file. A
// synthetic desktop, then a photo-like one that is hard to compress, is made the root window's
// background first, so that every tool reads the same pixels. Run it inside an X session of the
// depth to measure (8, 15, 16, 24, 30), e.g.
//   QUILLMARK_TEST_SCREEN=3840x2160x24 tests/harness/x_session.sh build/bin/capture_bench
#include "app/screen_capture.h"
#include "codec/decode.h"
#include "codec/png_encode.h"
#include "platform/screen.h"
#include "tests/bench/support/photo_desktop.h"
#include "tests/bench/support/synthetic_desktop.h"
#include "tests/support/run_command.h"
#include "tests/support/screen_colours.h"
#include "tests/support/temp_dir.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Figures {
    double median, minimum, maximum;
};

Figures figures_of(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return { times[times.size() / 2], times.front(), times.back() };
}

void print(char const* what, std::vector<double> const& times, std::size_t bytes = 0)
{
    auto f = figures_of(times);
    std::printf("  %-34s median %8.1f ms   min %8.1f   max %8.1f   (%zu runs)", what, f.median,
                f.minimum, f.maximum, times.size());
    if (bytes != 0)
        std::printf("   %10zu bytes", bytes);
    std::printf("\n");
}

// Times work runs times; false from work stops the benchmark.
std::vector<double> measure(int runs, std::function<bool()> const& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        if (!work())
            std::exit(1);
        times.push_back(milliseconds_since(start));
    }
    return times;
}

// Makes the desktop the root window's background, as a wallpaper setter does, in the colours
// nearest to it that the screen shows exactly (at 24 bits its own); the desktop takes those
// colours, which a capture must give back.
void show_as_wallpaper(Display* display, bench::Desktop& desktop, test::ExactColours const& colours)
{
    int screen = DefaultScreen(display);
    Window root = RootWindow(display, screen);
    auto depth = unsigned(DefaultDepth(display, screen));
    XImage* image = XCreateImage(display, DefaultVisual(display, screen), depth, ZPixmap, 0,
                                 nullptr, desktop.width, desktop.height, 32, 0);
    image->data = static_cast<char*>(
        std::malloc(std::size_t(image->bytes_per_line) * std::size_t(desktop.height)));
    for (std::uint32_t y = 0; y < desktop.height; ++y)
        for (std::uint32_t x = 0; x < desktop.width; ++x) {
            auto* pixel = &desktop.rgba[(std::size_t(y) * desktop.width + x) * 4];
            auto shown = colours.nearest({ pixel[0], pixel[1], pixel[2] });
            pixel[0] = shown.colour.red;
            pixel[1] = shown.colour.green;
            pixel[2] = shown.colour.blue;
            XPutPixel(image, int(x), int(y), shown.pixel);
        }
    Pixmap pixmap = XCreatePixmap(display, root, desktop.width, desktop.height, depth);
    GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XPutImage(display, pixmap, gc, image, 0, 0, 0, 0, desktop.width, desktop.height);
    XFreeGC(display, gc);
    XDestroyImage(image);
    XSetWindowBackgroundPixmap(display, root, pixmap);
    XClearWindow(display, root);
    XSync(display, False);
}

bool same_pixels(std::vector<std::uint8_t> const& png, bench::Desktop const& desktop)
{
    auto decoded = codec::decode_image(png);
    return decoded && decoded->width() == desktop.width && decoded->height() == desktop.height &&
           decoded->color_type() == codec::ColorType::Rgba &&
           std::ranges::equal(decoded->samples(), desktop.rgba);
}

void measure_peer(char const* name, std::vector<std::string> const& command,
                  std::filesystem::path const& file, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        std::filesystem::remove(file);
        auto start = Clock::now();
        int status = test::run_command(command);
        times.push_back(milliseconds_since(start));
        if (status != 0) {
            std::printf("  %-34s could not run (status %d)\n", name, status);
            return;
        }
    }
    print(name, times, std::filesystem::file_size(file));
}

// Captures the desktop shown as the wallpaper, with each step alone, and the peers.
void measure_desktop(Display* display, char const* kind, bench::Desktop desktop,
                     test::ExactColours const& colours)
{
    show_as_wallpaper(display, desktop, colours);
    auto pixels_count = std::uint64_t(desktop.width) * desktop.height;
    int runs = pixels_count > 10'000'000 ? 7 : 15;
    int peer_runs = pixels_count > 10'000'000 ? 3 : 5;
    std::printf("%s desktop %ux%u at %d bits, %u hardware threads\n", kind, desktop.width,
                desktop.height, DefaultDepth(display, DefaultScreen(display)),
                std::max(1u, std::thread::hardware_concurrency()));

    // The first capture of the process makes the reader's connection and segment and the
    // encoder's threads.
    auto start = Clock::now();
    auto first = quillmark::read_screen_image();
    double first_time = milliseconds_since(start);
    if (!first) {
        std::fprintf(stderr, "capture failed: %s\n", first.error().c_str());
        std::exit(1);
    }
    std::printf("  %-34s %8.1f ms   PNG decodes to the screen's pixels: %s\n",
                "first capture (without the pause)", first_time,
                same_pixels(first->png, desktop) ? "yes" : "NO");

    std::size_t png_bytes = 0;
    auto captures = measure(runs, [&] {
        auto image = quillmark::read_screen_image();
        if (!image) {
            std::fprintf(stderr, "capture failed: %s\n", image.error().c_str());
            return false;
        }
        png_bytes = image->png.size();
        return true;
    });
    print("capture without the pause", captures, png_bytes);

    platform::ScreenReader reader;
    platform::ScreenPixels pixels;
    auto reads = measure(runs + 1, [&] {
        auto read = reader.read_virtual_screen();
        if (read)
            pixels = *read;
        return read.has_value();
    });
    reads.erase(reads.begin()); // the first read made the segment
    print("  of which: screen read", reads);
    codec::PngEncoder encoder { 0, quillmark::capture_compression };
    std::vector<std::uint8_t> png;
    codec::ImageView view { pixels.area.width, pixels.area.height, codec::ColorType::Rgba,
                            codec::BitDepth::Eight, pixels.rgba };
    auto encodes = measure(runs + 1, [&] { return encoder.encode(view, png).has_value(); });
    encodes.erase(encodes.begin());
    print("  of which: PNG encoding", encodes, png.size());

    test::TempDir folder;
    std::printf("peers, whole process saving the same desktop to a PNG file:\n");
    measure_peer("scrot", { "scrot", "--overwrite", (folder / "scrot.png").string() },
                 folder / "scrot.png", peer_runs);
    measure_peer("maim", { "maim", (folder / "maim.png").string() }, folder / "maim.png",
                 peer_runs);
}

} // namespace

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no X display: run inside tests/harness/x_session.sh\n");
        return 1;
    }
    auto width = std::uint32_t(DisplayWidth(display, DefaultScreen(display)));
    auto height = std::uint32_t(DisplayHeight(display, DefaultScreen(display)));
    {
        test::ExactColours colours(display);
        if (!colours.problem().empty()) {
            std::fprintf(stderr, "no known colours on this screen: %s\n",
                         colours.problem().c_str());
            return 1;
        }
        measure_desktop(display, "synthetic", bench::make_desktop(width, height), colours);
        if (auto photo = bench::make_photo_desktop(width, height))
            measure_desktop(display, "photo-like", std::move(*photo), colours);
        else
            std::printf("photo-like desktop: ImageMagick could not make it\n");
    }
    XCloseDisplay(display);
    return 0;
}
