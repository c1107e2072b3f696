/*
 * Checks within_area, which moves a window rectangle into a work area by the least distance on
 * each axis; a window too large on an axis goes to the area's start on that axis. Also checks
 * WindowPlace::outer, which adds the frame extents to an inside size, either the stored one or a
 * given one.
 */
#include "framework/internal/window_place.h"

#include <gtest/gtest.h>

#include <tuple>

using framework::internal::WindowPlace;
using framework::internal::within_area;

namespace {

auto as_tuple(GdkRectangle const& rectangle)
{
    return std::tuple(rectangle.x, rectangle.y, rectangle.width, rectangle.height);
}

} // namespace

TEST(WindowPlace, AWindowMovesWithinTheAreaAsLittleAsNeeded)
{
    // A work area that leaves out a panel at the foot, on a monitor right of another.
    constexpr GdkRectangle area { 1920, 0, 1920, 1040 };
    struct Case {
        char const* name;
        GdkRectangle window;
        GdkRectangle within;
    };
    // The area spans x 1920–3840 and y 0–1040. A window at x 3500 that is 660 wide moves to 3840 −
    // 660 = 3180, and one at y 560 that is 698 tall moves to 1040 − 698 = 342.
    Case const cases[] = {
        { "within: not moved", { 2000, 100, 660, 698 }, { 2000, 100, 660, 698 } },
        { "touching the edges: not moved", { 1920, 342, 660, 698 }, { 1920, 342, 660, 698 } },
        { "below the foot: up", { 2020, 560, 660, 698 }, { 2020, 342, 660, 698 } },
        { "beyond the right edge: left", { 3500, 100, 660, 698 }, { 3180, 100, 660, 698 } },
        { "beyond both: up and left", { 3500, 560, 660, 698 }, { 3180, 342, 660, 698 } },
        { "left of the area: right", { 1800, 100, 660, 698 }, { 1920, 100, 660, 698 } },
        { "above the area: down", { 2000, -50, 660, 698 }, { 2000, 0, 660, 698 } },
        { "taller than the area: at its top", { 2000, 300, 660, 1200 }, { 2000, 0, 660, 1200 } },
        { "larger than the area: at its top-left",
          { 2500, 300, 2000, 1200 },
          { 1920, 0, 2000, 1200 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(as_tuple(within_area(c.window, area)), as_tuple(c.within));
    }
}

TEST(WindowPlace, ItsOuterRectangleHoldsTheFrameAroundAnInsideOfAnySize)
{
    WindowPlace place { .x = 100,
                        .y = 560,
                        .left = 5,
                        .right = 5,
                        .top = 23,
                        .bottom = 5,
                        .width = 440,
                        .height = 465 };
    // The outer size is 440 + 5 + 5 = 450 by 465 + 23 + 5 = 493. With an inside of 660 × 698 it
    // becomes 670 × 726, and the position stays put.
    EXPECT_EQ(as_tuple(place.outer()), std::tuple(100, 560, 450, 493));
    EXPECT_EQ(as_tuple(place.outer(660, 698)), std::tuple(100, 560, 670, 726));
}
