/*
 * Checks fit_page, which turns a page's size, the text scale and an optional monitor work area
 * into a zoom, the view's zoom level and a window size. A page that follows the text takes the
 * text scale as its zoom unless the window would then overflow the work area; in that case the
 * zoom shrinks to fit, though never below 1. A page of screen pixels keeps zoom 1.
 */
#include "framework/internal/page_zoom.h"

#include <gtest/gtest.h>

#include <optional>

using framework::PageScale;
using framework::internal::fit_page;

TEST(PageZoom, APageThatFollowsTheTextGrowsWithItsWindowInsideTheWorkArea)
{
    constexpr GdkRectangle full_hd { 0, 0, 1920, 1080 };
    struct Case {
        char const* name;
        int width, height;
        double text_scale;
        std::optional<GdkRectangle> area;
        double zoom;
        int window_width, window_height;
    };
    // Window sizes are the page size times the zoom, rounded up: 465 × 1.25 = 581.25 gives 582,
    // yet the floating point excess of 400 × 1.1 stays 440. Too tall: 465 × 3 = 1395 exceeds 1080,
    // so the zoom is 1080 / 465 ≈ 2.32 and the width 440 × 2.32 ≈ 1021.9 gives 1022.
    Case const cases[] = {
        { "unscaled text", 440, 465, 1, full_hd, 1, 440, 465 },
        { "large text", 440, 465, 1.25, full_hd, 1.25, 550, 582 },
        { "half pixels are covered", 440, 465, 1.5, full_hd, 1.5, 660, 698 },
        { "no pixel for a product's rounding error", 440, 400, 1.1, full_hd, 1.1, 484, 440 },
        { "double", 460, 400, 2, full_hd, 2, 920, 800 },
        { "too tall at the scale: as tall as the work area", 440, 465, 3, full_hd, 1080.0 / 465,
          1022, 1080 },
        { "too wide at the scale: as wide as the work area", 440, 465, 2,
          GdkRectangle { 1920, 0, 800, 1200 }, 800.0 / 440, 800, 846 },
        { "a work area smaller than the page at scale 1: not below it", 440, 465, 1.5,
          GdkRectangle { 0, 0, 400, 300 }, 1, 440, 465 },
        { "small text shrinks the window", 440, 465, 0.75, full_hd, 0.75, 330, 349 },
        { "no monitor: no limit", 440, 465, 3, std::nullopt, 3, 1320, 1395 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto fit = fit_page(PageScale::FollowsText, c.width, c.height, c.text_scale, c.area);
        EXPECT_DOUBLE_EQ(fit.zoom, c.zoom);
        // The engine zooms by the text scale itself; the view's level makes up the rest.
        EXPECT_DOUBLE_EQ(fit.zoom_level * c.text_scale, c.zoom);
        EXPECT_EQ(fit.width, c.window_width);
        EXPECT_EQ(fit.height, c.window_height);
    }
}

TEST(PageZoom, APageOfScreenPixelsIsNeverZoomed)
{
    // Even a page twice the work area's size is not shrunk, and the view's level undoes the text
    // scale: at 1.25 it is 0.8.
    for (double text_scale : { 1.0, 1.25, 1.5, 2.0, 0.75 }) {
        SCOPED_TRACE(text_scale);
        auto fit = fit_page(PageScale::ScreenPixels, 3840, 2160, text_scale,
                            GdkRectangle { 0, 0, 1920, 1080 });
        EXPECT_EQ(fit.zoom, 1);
        EXPECT_DOUBLE_EQ(fit.zoom_level * text_scale, 1);
        EXPECT_EQ(fit.width, 3840);
        EXPECT_EQ(fit.height, 2160);
    }
}
