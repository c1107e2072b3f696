#pragma once

#include "tests/bench/support/synthetic_desktop.h"

#include <optional>

namespace bench {

// A photo-like picture that is hard to compress: ImageMagick's plasma fractal with seed 7,
// blurred by one pixel, in 8-bit RGBA with every alpha 255. The same size gives the same pixels.
// None when ImageMagick (/usr/bin/convert) cannot make it.
std::optional<Desktop> make_photo_desktop(std::uint32_t width, std::uint32_t height);

} // namespace bench
