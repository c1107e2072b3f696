/*
 * Paints a repeatable test picture by layering rectangles with Desktop::fill, each layer over the
 * ones before: wallpaper, three windows with title bars and text, a noisy photo and a task bar.
 * One mt19937 seeded 7 feeds the glyph shapes, the text layout and the photo noise. The order of
 * painting therefore fixes which numbers each part gets.
 */
#include "tests/bench/support/synthetic_desktop.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace bench {

namespace {

void set(std::uint8_t* pixel, int r, int g, int b)
{
    // Clamped so noisy or out-of-range shades saturate instead of wrapping; alpha is always
    // opaque.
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
    // 80 random shapes per call, so each window has its own glyph set.
    std::vector<std::array<std::uint8_t, glyph_width * glyph_height>> glyphs(80);
    for (auto& glyph : glyphs) {
        for (auto& coverage : glyph) {
            auto roll = random() % 10;
            // Each coverage value is 0 with chance 6 in 10, random with 2 in 10, and full with 2
            // in 10.
            coverage = roll < 6 ? 0 : roll < 8 ? std::uint8_t(random() % 256) : 255;
        }
    }
    desktop.fill(x0, y0, w, h, [](std::uint32_t, std::uint32_t, std::uint8_t* pixel) {
        set(pixel, 250, 250, 248);
    });
    // Rows every 18 px (12 of glyph, 6 of gap), starting 6 px down, while a whole glyph still
    // fits.
    for (std::uint32_t line = y0 + 6; line + glyph_height < y0 + h; line += 18) {
        // Each line fills 60 to 99 percent of the area's width.
        auto length = w * (60 + random() % 40) / 100;
        for (std::uint32_t x = x0 + 8; x + glyph_width < x0 + length; x += glyph_width + 1) {
            if (random() % 7 == 0)
                continue; // a space
            auto const& glyph = glyphs[random() % glyphs.size()];
            desktop.fill(x, line, glyph_width, glyph_height,
                         [&](std::uint32_t gx, std::uint32_t gy, std::uint8_t* pixel) {
                             // Full ink gives (30, 30, 48); none gives the background (250, 250,
                             // 248).
                             int ink = glyph[gy * glyph_width + gx];
                             set(pixel, 250 - ink * 220 / 255, 250 - ink * 220 / 255,
                                 248 - ink * 200 / 255);
                         });
        }
    }
}

} // namespace

void Desktop::fill(
    std::uint32_t x0, std::uint32_t y0, std::uint32_t w, std::uint32_t h,
    std::function<void(std::uint32_t x, std::uint32_t y, std::uint8_t* pixel)> const& paint)
{
    for (auto y = y0; y < std::min(height, y0 + h); ++y) {
        for (auto x = x0; x < std::min(width, x0 + w); ++x)
            paint(x - x0, y - y0, &rgba[(std::size_t(y) * width + x) * 4]);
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
    // Fractions of the screen, truncated: 0.45 of 1920 is 864.
    auto scale_y = [&](double f) { return std::uint32_t(f * height); };
    struct Box {
        double x, y, w, h;
    };
    for (auto box : { Box { 0.02, 0.03, 0.45, 0.55 }, Box { 0.50, 0.05, 0.47, 0.40 },
                      Box { 0.05, 0.62, 0.40, 0.33 } }) {
        auto x = scale_x(box.x), y = scale_y(box.y), w = scale_x(box.w), h = scale_y(box.h);
        // A 28-px title bar, its colour running across the window's width.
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
        // shade stays within 28 to 228 before noise, which has standard deviation 6.
        double shade = 128 + 60 * std::sin(u * 7) * std::cos(v * 5) + 40 * std::sin((u + v) * 13);
        set(pixel, int(shade + noise(random)), int(shade * 0.8 + 30 + noise(random)),
            int(200 - shade * 0.5 + noise(random)));
    });
    // A task bar.
    desktop.fill(0, height - scale_y(0.035), width, scale_y(0.035),
                 [](std::uint32_t, std::uint32_t, std::uint8_t* pixel) { set(pixel, 32, 34, 40); });
    return desktop;
}

} // namespace bench
