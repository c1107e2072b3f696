// Prints how long PNG encoding of a synthetic desktop takes, and how large the files are:
// a memcpy of the pixels (the floor), libpng at zlib level 1 with every filter tried per row, and
// the project's encoder on 1, 2, 4 and all hardware threads.

#include "codec/png_encode.h"

#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <thread>
#include <vector>

namespace {

struct Desktop {
    std::uint32_t width;
    std::uint32_t height;
    std::vector<std::uint8_t> rgba;

    void
    fill(std::uint32_t x0, std::uint32_t y0, std::uint32_t w, std::uint32_t h,
         std::function<void(std::uint32_t x, std::uint32_t y, std::uint8_t* pixel)> const& paint)
    {
        for (auto y = y0; y < std::min(height, y0 + h); ++y) {
            for (auto x = x0; x < std::min(width, x0 + w); ++x)
                paint(x - x0, y - y0, &rgba[(std::size_t(y) * width + x) * 4]);
        }
    }
};

void set(std::uint8_t* pixel, int r, int g, int b)
{
    pixel[0] = std::uint8_t(std::clamp(r, 0, 255));
    pixel[1] = std::uint8_t(std::clamp(g, 0, 255));
    pixel[2] = std::uint8_t(std::clamp(b, 0, 255));
    pixel[3] = 255;
}

// Text-like lines: glyphs from a small set of 7×12 shapes with soft edges, dark on light.
void paint_text(Desktop& desktop, std::uint32_t x0, std::uint32_t y0, std::uint32_t w,
                std::uint32_t h, std::mt19937& random)
{
    constexpr int glyph_width = 7;
    constexpr int glyph_height = 12;
    std::vector<std::array<std::uint8_t, glyph_width * glyph_height>> glyphs(80);
    for (auto& glyph : glyphs) {
        for (auto& coverage : glyph) {
            auto roll = random() % 10;
            coverage = roll < 6 ? 0 : roll < 8 ? std::uint8_t(random() % 256) : 255;
        }
    }
    desktop.fill(x0, y0, w, h, [](std::uint32_t, std::uint32_t, std::uint8_t* pixel) {
        set(pixel, 250, 250, 248);
    });
    for (std::uint32_t line = y0 + 6; line + glyph_height < y0 + h; line += 18) {
        auto length = w * (60 + random() % 40) / 100;
        for (std::uint32_t x = x0 + 8; x + glyph_width < x0 + length; x += glyph_width + 1) {
            if (random() % 7 == 0)
                continue; // a space
            auto const& glyph = glyphs[random() % glyphs.size()];
            desktop.fill(x, line, glyph_width, glyph_height,
                         [&](std::uint32_t gx, std::uint32_t gy, std::uint8_t* pixel) {
                             int ink = glyph[gy * glyph_width + gx];
                             set(pixel, 250 - ink * 220 / 255, 250 - ink * 220 / 255,
                                 248 - ink * 200 / 255);
                         });
        }
    }
}

Desktop make_desktop(std::uint32_t width, std::uint32_t height)
{
    Desktop desktop { width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4) };
    std::mt19937 random(7);
    // Wallpaper: a diagonal gradient.
    desktop.fill(0, 0, width, height, [&](std::uint32_t x, std::uint32_t y, std::uint8_t* pixel) {
        set(pixel, 30 + int(x * 60 / width), 60 + int(y * 90 / height),
            120 + int((x + y) * 80 / (width + height)));
    });
    // Windows with a gradient title bar and text, laid out over the screen.
    auto scale_x = [&](double f) { return std::uint32_t(f * width); };
    auto scale_y = [&](double f) { return std::uint32_t(f * height); };
    struct Box {
        double x, y, w, h;
    };
    for (auto box : { Box { 0.02, 0.03, 0.45, 0.55 }, Box { 0.50, 0.05, 0.47, 0.40 },
                      Box { 0.05, 0.62, 0.40, 0.33 } }) {
        auto x = scale_x(box.x), y = scale_y(box.y), w = scale_x(box.w), h = scale_y(box.h);
        desktop.fill(x, y, w, 28, [&](std::uint32_t bx, std::uint32_t, std::uint8_t* pixel) {
            set(pixel, 40 + int(bx * 40 / w), 70 + int(bx * 30 / w), 140);
        });
        paint_text(desktop, x, y + 28, w, h - 28, random);
    }
    // A photo: smooth shapes with sensor noise.
    auto px = scale_x(0.50), py = scale_y(0.50), pw = scale_x(0.45), ph = scale_y(0.45);
    std::normal_distribution<double> noise(0, 6);
    desktop.fill(px, py, pw, ph, [&](std::uint32_t x, std::uint32_t y, std::uint8_t* pixel) {
        double u = double(x) / pw, v = double(y) / ph;
        double shade = 128 + 60 * std::sin(u * 7) * std::cos(v * 5) + 40 * std::sin((u + v) * 13);
        set(pixel, int(shade + noise(random)), int(shade * 0.8 + 30 + noise(random)),
            int(200 - shade * 0.5 + noise(random)));
    });
    // A task bar.
    desktop.fill(0, height - scale_y(0.035), width, scale_y(0.035),
                 [](std::uint32_t, std::uint32_t, std::uint8_t* pixel) { set(pixel, 32, 34, 40); });
    return desktop;
}

struct Figure {
    double milliseconds;
    std::size_t bytes;
};

// The median of several runs.
Figure measure(int runs, std::function<std::size_t()> const& work)
{
    std::vector<double> times;
    std::size_t bytes = 0;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        bytes = work();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(times.begin(), times.end());
    return { times[times.size() / 2], bytes };
}

void append_to_vector(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

std::size_t encode_with_libpng(Desktop const& desktop, std::vector<std::uint8_t>& out)
{
    out.clear();
    auto* png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    auto* info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return 0;
    }
    png_set_write_fn(png, &out, append_to_vector, nullptr);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_set_IHDR(png, info, desktop.width, desktop.height, 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    for (std::uint32_t y = 0; y < desktop.height; ++y)
        png_write_row(png, desktop.rgba.data() + std::size_t(y) * desktop.width * 4);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out.size();
}

void print(char const* what, Figure figure, Figure baseline)
{
    std::printf("  %-28s %9.1f ms %12zu bytes  %6.2fx faster  %+6.2f %% size\n", what,
                figure.milliseconds, figure.bytes, baseline.milliseconds / figure.milliseconds,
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
        auto desktop = make_desktop(resolution.width, resolution.height);
        std::printf("%ux%u RGBA (%zu bytes of pixels), median of %d runs\n", resolution.width,
                    resolution.height, desktop.rgba.size(), resolution.runs);
        std::vector<std::uint8_t> copy(desktop.rgba.size());
        auto floor = measure(resolution.runs, [&] {
            std::memcpy(copy.data(), desktop.rgba.data(), desktop.rgba.size());
            return copy.size();
        });
        std::vector<std::uint8_t> libpng_out;
        auto baseline =
            measure(resolution.runs, [&] { return encode_with_libpng(desktop, libpng_out); });
        std::printf("  %-28s %9.1f ms\n", "memcpy of the pixels", floor.milliseconds);
        print("libpng level 1, all filters", baseline, baseline);
        codec::ImageView view { desktop.width, desktop.height, codec::ColorType::Rgba,
                                codec::BitDepth::Eight, desktop.rgba };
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
