#include "framework/internal/page_zoom.h"

#include <algorithm>
#include <cmath>

namespace framework::internal {

// The resolution at which the engine draws a page at its own size.
static constexpr double unscaled_dpi = 96;

double text_scale(GdkScreen* screen)
{
    // Negative while no resolution is set.
    double resolution = gdk_screen_get_resolution(screen);
    return resolution > 0 ? resolution / unscaled_dpi : 1;
}

// A whole number of screen pixels that covers length page pixels at the zoom. The product of a
// whole length and a scale such as 1.1 can carry a rounding error just above a whole number.
static int covering(int length, double zoom)
{
    constexpr double rounding_error = 1e-6;
    return static_cast<int>(std::ceil(length * zoom - rounding_error));
}

PageFit fit_page(PageScale page_scale, int width, int height, double text_scale,
                 std::optional<GdkRectangle> work_area)
{
    if (page_scale == PageScale::ScreenPixels)
        return { .zoom = 1, .zoom_level = 1 / text_scale, .width = width, .height = height };
    double zoom = text_scale;
    if (work_area && width > 0 && height > 0)
        zoom = std::min(
            { zoom, double(work_area->width) / width, double(work_area->height) / height });
    zoom = std::max(zoom, std::min(text_scale, 1.0));
    return { .zoom = zoom,
             .zoom_level = zoom / text_scale,
             .width = covering(width, zoom),
             .height = covering(height, zoom) };
}

} // namespace framework::internal
