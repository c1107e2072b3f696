#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <vector>

namespace e2e {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(Rgb const&) const = default;
};

std::ostream& operator<<(std::ostream& out, Rgb colour);

// Pixels as R,G,B bytes, rows top-down.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    Rgb at(int x, int y) const;
};

// Decodes an image file (PNG, BMP, JPEG ...) with ImageMagick, apart from the program's own
// codecs. None when it does not decode; the test then fails.
std::optional<Image> read_image_file(std::filesystem::path const& path);

} // namespace e2e
