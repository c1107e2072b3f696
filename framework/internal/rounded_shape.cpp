/*
 * Computes the pixel rows of a rounded rectangle as bands, for use as a window's shape.
 */
#include "framework/internal/rounded_shape.h"

#include <algorithm>
#include <cmath>

namespace framework::internal {

std::vector<ShapeBand> rounded_rectangle_bands(int width, int height, int margin, int radius)
{
    int const inner_width = width - 2 * margin;
    int const inner_height = height - 2 * margin;
    if (inner_width <= 0 || inner_height <= 0)
        return {};
    radius = std::clamp(radius, 0, std::min(inner_width, inner_height) / 2);
    // The columns a corner row leaves out: those whose centres lie outside the corner's circle.
    auto cut = [radius](int row) {
        // For radius 4, row 0 has its centre 3.5 from the circle's centre, so the half chord is
        // sqrt(16 − 12.25) ≈ 1.94 and ceil(4 − 1.94 − 0.5) = 2 columns are cut on each side.
        double const from_centre = radius - (row + 0.5);
        double const half_chord = std::sqrt(double(radius) * radius - from_centre * from_centre);
        return std::max(0, int(std::ceil(radius - half_chord - 0.5)));
    };
    std::vector<ShapeBand> bands;
    auto add_row = [&](int row, int left_out) {
        bands.push_back({ margin + left_out, margin + row, inner_width - 2 * left_out, 1 });
    };
    for (int row = 0; row < radius; ++row)
        add_row(row, cut(row));
    if (inner_height > 2 * radius)
        bands.push_back({ margin, margin + radius, inner_width, inner_height - 2 * radius });
    // The bottom corner rows mirror the top ones: the last row cuts as many columns as the first.
    for (int row = radius - 1; row >= 0; --row)
        add_row(inner_height - 1 - row, cut(row));
    return bands;
}

} // namespace framework::internal
