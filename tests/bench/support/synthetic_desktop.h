#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace bench {

// A desktop-like picture in 8-bit RGBA, rows top-down: a gradient wallpaper, windows with title
// bars and text-like lines, a noisy photo and a task bar. The same size gives the same pixels.
struct Desktop {
    std::uint32_t width;
    std::uint32_t height;
    std::vector<std::uint8_t> rgba;

    // Paints each pixel of a rectangle (clipped to the desktop); paint gets the position inside
    // the rectangle.
    void
    fill(std::uint32_t x0, std::uint32_t y0, std::uint32_t w, std::uint32_t h,
         std::function<void(std::uint32_t x, std::uint32_t y, std::uint8_t* pixel)> const& paint);
};

Desktop make_desktop(std::uint32_t width, std::uint32_t height);

} // namespace bench
