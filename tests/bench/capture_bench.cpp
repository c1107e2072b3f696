// Prints how long a capture takes without its pause (read_screen_image: the screen read and the
// PNG encoding, with the process's kept reader and encoder), each of the two steps alone, and how
// long scrot and maim, run as whole processes, take to save the same desktop to a file. A
// synthetic desktop, then a photo-like one that is hard to compress, is made the root window's
// background first, so that every tool reads the same pixels. Run it inside an X session, e.g.
//   QUILLMARK_TEST_SCREEN=3840x2160x24 tests/harness/x_session.sh build/bin/capture_bench
#include "app/screen_capture.h"
#include "codec/decode.h"
#include "codec/png_encode.h"
#include "platform/screen.h"
#include "tests/bench/support/photo_desktop.h"
#include "tests/bench/support/synthetic_desktop.h"
#include "tests/support/run_command.h"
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

// Makes the desktop the root window's background, as a wallpaper setter does.
void show_as_wallpaper(Display* display, bench::Desktop const& desktop)
{
    int screen = DefaultScreen(display);
    Window root = RootWindow(display, screen);
    auto* data = static_cast<char*>(std::malloc(desktop.rgba.size()));
    for (std::size_t i = 0; i < desktop.rgba.size(); i += 4) {
        data[i] = char(desktop.rgba[i + 2]);
        data[i + 1] = char(desktop.rgba[i + 1]);
        data[i + 2] = char(desktop.rgba[i]);
        data[i + 3] = 0;
    }
    XImage* image = XCreateImage(display, DefaultVisual(display, screen),
                                 unsigned(DefaultDepth(display, screen)), ZPixmap, 0, data,
                                 desktop.width, desktop.height, 32, int(desktop.width * 4));
    image->byte_order = LSBFirst;
    Pixmap pixmap = XCreatePixmap(display, root, desktop.width, desktop.height,
                                  unsigned(DefaultDepth(display, screen)));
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
void measure_desktop(Display* display, char const* kind, bench::Desktop const& desktop)
{
    show_as_wallpaper(display, desktop);
    auto pixels_count = std::uint64_t(desktop.width) * desktop.height;
    int runs = pixels_count > 10'000'000 ? 7 : 15;
    int peer_runs = pixels_count > 10'000'000 ? 3 : 5;
    std::printf("%s desktop %ux%u, %u hardware threads\n", kind, desktop.width, desktop.height,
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
    measure_desktop(display, "synthetic", bench::make_desktop(width, height));
    if (auto photo = bench::make_photo_desktop(width, height))
        measure_desktop(display, "photo-like", *photo);
    else
        std::printf("photo-like desktop: ImageMagick could not make it\n");
    XCloseDisplay(display);
    return 0;
}
