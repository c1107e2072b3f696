#pragma once

#include <vector>

namespace framework::internal {

// A band of whole pixel rows of a shape, in window coordinates.
struct ShapeBand {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(ShapeBand const&) const = default;
};

// The pixels of a window of width × height whose centres lie in a rectangle inset by margin
// from every edge, its corners rounded with radius (at most half the inset rectangle's shorter
// side): one band per row of the rounded corners, one for the rows between them, top to bottom.
// Empty when the margins leave nothing.
std::vector<ShapeBand> rounded_rectangle_bands(int width, int height, int margin, int radius);

} // namespace framework::internal
