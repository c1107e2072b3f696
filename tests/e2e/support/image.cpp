/*
 * Holds decoded pictures as packed 8-bit RGB rows and compares them with expected colours.
 * Decoding goes through ImageMagick's convert, which writes any image file as binary PPM to its
 * standard output. read_image_file parses that header and keeps the samples, and read_image_data
 * first writes the bytes to a temporary folder so that it can use the same path. differences reads
 * every pixel through at() and compares it with the expected function.
 */
#include "tests/e2e/support/image.h"

#include "tests/e2e/support/tool.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace e2e {

Rgb Image::at(int x, int y) const
{
    // Three bytes per pixel, rows one after another: at width 4, pixel (1, 2) starts at byte
    // (2*4+1)*3 = 27.
    auto offset = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3;
    return { rgb[offset], rgb[offset + 1], rgb[offset + 2] };
}

Image Image::area(int x, int y, int width, int height) const
{
    Image part { width, height, {} };
    for (int row = y; row < y + height; ++row) {
        // Each row of the rectangle is contiguous in the source, so it is copied with one insert
        // of width*3 bytes, starting at column x.
        auto begin = rgb.begin() + std::ptrdiff_t((std::size_t(row) * std::size_t(this->width) + std::size_t(x)) * 3);
        part.rgb.insert(part.rgb.end(), begin, begin + std::ptrdiff_t(width) * 3);
    }
    return part;
}

std::string differences(Image const& image, std::function<Rgb(int x, int y)> const& expected,
                        int tolerance)
{
    // The bytes are promoted to int before the subtraction, so the difference is signed and abs
    // gives the distance.
    auto near = [tolerance](std::uint8_t a, std::uint8_t b) { return std::abs(a - b) <= tolerance; };
    int count = 0;
    std::ostringstream first;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            auto seen = image.at(x, y);
            auto wanted = expected(x, y);
            if (near(seen.red, wanted.red) && near(seen.green, wanted.green) &&
                near(seen.blue, wanted.blue))
                continue;
            // Every mismatch is counted, but only the first five are described, which keeps the
            // message short.
            if (++count <= 5)
                first << "\n  at " << x << ", " << y << ": " << seen << " instead of " << wanted;
        }
    if (count == 0)
        return "";
    return std::to_string(count) + " of " + std::to_string(image.width * image.height) +
           " pixels differ" + first.str();
}

std::optional<Image> read_image_file(std::filesystem::path const& path)
{
    // Binary PPM: "P6", width, height, the largest value, one blank, then the samples.
    auto run = run_tool({ "convert", path.string(), "-depth", "8", "ppm:-" });
    std::istringstream in(run.output);
    std::string magic;
    int largest = 0;
    Image image;
    in >> magic >> image.width >> image.height >> largest;
    // Skips the single whitespace byte after the largest value, so that tellg points at the first
    // sample.
    in.get();
    auto pixels = std::size_t(image.width) * std::size_t(image.height) * 3;
    if (run.status != 0 || magic != "P6" || largest != 255 || !in ||
        run.output.size() - std::size_t(in.tellg()) != pixels) {
        ADD_FAILURE() << path << " does not decode as an image (convert status " << run.status
                      << ")";
        return std::nullopt;
    }
    image.rgb.assign(run.output.begin() + in.tellg(), run.output.end());
    return image;
}

std::optional<Image> read_image_data(std::string const& bytes)
{
    test::TempDir folder;
    folder.write("image", bytes);
    return read_image_file(folder / "image");
}

} // namespace e2e
