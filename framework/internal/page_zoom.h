#pragma once

#include "framework/window.h"

#include <gdk/gdk.h>

#include <optional>

namespace framework::internal {

// The desktop's text scale: the screen's font resolution (Xft/DPI, times GDK_DPI_SCALE) over 96
// dots per inch, by which the engine zooms every page of the process; 1 where none is set.
double text_scale(GdkScreen* screen);

// How a window shows its page on the screen.
struct PageFit {
    double zoom = 1;       // screen pixels per page pixel
    double zoom_level = 1; // the view's zoom level that makes it, over the engine's own zoom
    int width = 0;         // the window's size in screen pixels
    int height = 0;
};

// A page of width × height page pixels at the text scale, on a monitor with that work area (none:
// no limit). A page that follows the text is zoomed by the scale, less where its window would
// not fit the work area, though never less than at scale 1; its window covers the zoomed page in
// whole pixels. A page of screen pixels is not zoomed at all.
PageFit fit_page(PageScale page_scale, int width, int height, double text_scale,
                 std::optional<GdkRectangle> work_area);

} // namespace framework::internal
