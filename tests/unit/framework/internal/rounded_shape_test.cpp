/*
 * Checks rounded_rectangle_bands, which covers a rectangle, inset on every side by the margin,
 * with horizontal bands {x, y, width, height}. Its corner rows are trimmed to a circle of the
 * given radius. Each corner row is a band of its own, the rows between the corners form one band,
 * and the radius is cut to half the shorter inner side.
 */
#include "framework/internal/rounded_shape.h"

#include <gtest/gtest.h>

#include <ostream>
#include <tuple>
#include <vector>

using framework::internal::rounded_rectangle_bands;
using framework::internal::ShapeBand;

namespace framework::internal {

// gtest finds this through argument-dependent lookup, so a failing comparison prints each band as
// widthxheight+x+y.
void PrintTo(ShapeBand const& band, std::ostream* out)
{
    *out << band.width << "x" << band.height << "+" << band.x << "+" << band.y;
}

} // namespace framework::internal

TEST(RoundedShape, CutsTheCornersInsideTheMargin)
{
    struct Case {
        char const* name;
        int width, height, margin, radius;
        std::vector<ShapeBand> bands;
    };
    // With radius 100 the inner rectangle is 10 × 6, so the radius becomes 3 and all six rows are
    // corner rows, each its own band even where it keeps the full width. Margins of 6 on a 12 × 12
    // rectangle leave no inner area and so no bands.
    Case const cases[] = {
        { "square corners", 20, 10, 2, 0, { { 2, 2, 16, 6 } } },
        { "radius 2: the corner pixel of each corner row goes",
          10,
          10,
          0,
          2,
          { { 1, 0, 8, 1 }, { 0, 1, 10, 1 }, { 0, 2, 10, 6 }, { 0, 8, 10, 1 }, { 1, 9, 8, 1 } } },
        { "a radius beyond half the shorter side is cut to it",
          10,
          6,
          0,
          100,
          { { 1, 0, 8, 1 },
            { 0, 1, 10, 1 },
            { 0, 2, 10, 1 },
            { 0, 3, 10, 1 },
            { 0, 4, 10, 1 },
            { 1, 5, 8, 1 } } },
        { "margins that leave nothing", 12, 12, 6, 4, {} },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rounded_rectangle_bands(c.width, c.height, c.margin, c.radius), c.bands);
    }
}

TEST(RoundedShape, ACardOfRadiusSixteenIsSymmetricAndFillsItsMiddle)
{
    // The inner rectangle is 428 × 453 from (6, 6). Sixteen corner rows at the top, sixteen at the
    // foot and one middle band of 453 − 32 = 421 rows starting at y = 22 make 33 bands, and the
    // last row lies at 6 + 453 − 1 = 458.
    auto bands = rounded_rectangle_bands(440, 465, 6, 16);
    ASSERT_EQ(bands.size(), 33u);
    // The first row keeps the columns whose centres lie within the corner's circle.
    EXPECT_EQ(bands.front(), (ShapeBand { 18, 6, 404, 1 }));
    EXPECT_EQ(bands[16], (ShapeBand { 6, 22, 428, 421 }));
    EXPECT_EQ(bands.back(), (ShapeBand { 18, 458, 404, 1 }));
    for (std::size_t i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        auto const& top = bands[i];
        auto const& bottom = bands[32 - i];
        EXPECT_EQ(std::tuple(top.x, top.width), std::tuple(bottom.x, bottom.width));
        EXPECT_EQ(top.y - 6, 458 - bottom.y);
        // Each row down the corner keeps at least as much as the one above it.
        if (i > 0) {
            EXPECT_LE(top.x, bands[i - 1].x);
        }
    }
}
