#pragma once

#include "tests/support/rgb.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace e2e {

using test::Rgb;

// Pixels as R,G,B bytes, rows top-down.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    Rgb at(int x, int y) const;
    // The pixels of a rectangle inside it.
    Image area(int x, int y, int width, int height) const;
};

// What differs between the image and expected(x, y) by more than tolerance in a channel: the
// count and the first few places, or an empty text when every pixel matches.
std::string differences(Image const& image, std::function<Rgb(int x, int y)> const& expected,
                        int tolerance = 0);

// Decodes an image file (PNG, BMP, JPEG ...) with ImageMagick, apart from the program's own
// codecs. None when it does not decode; the test then fails.
std::optional<Image> read_image_file(std::filesystem::path const& path);

// The same for an image file's bytes (what the clipboard gives).
std::optional<Image> read_image_data(std::string const& bytes);

} // namespace e2e
