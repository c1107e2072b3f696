#include "tests/e2e/support/image.h"

#include "tests/e2e/support/tool.h"

#include <gtest/gtest.h>

#include <sstream>

namespace e2e {

std::ostream& operator<<(std::ostream& out, Rgb colour)
{
    return out << "rgb(" << int(colour.red) << ", " << int(colour.green) << ", "
               << int(colour.blue) << ")";
}

Rgb Image::at(int x, int y) const
{
    auto offset = (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3;
    return { rgb[offset], rgb[offset + 1], rgb[offset + 2] };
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

} // namespace e2e
