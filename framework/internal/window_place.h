#pragma once

#include <gdk/gdk.h>

namespace framework::internal {

// Where a top-level window is: the top-left corner of its outer rectangle (the window manager's
// frame included) on the screen, the frame's widths around the inside, and the inside's size.
struct WindowPlace {
    int x = 0;
    int y = 0;
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    int width = 0;
    int height = 0;

    // Its outer rectangle with an inside of width × height, its top-left corner staying.
    GdkRectangle outer(int inside_width, int inside_height) const;
    GdkRectangle outer() const { return outer(width, height); }
};

// Where a window that is on the screen is now, asked of the X server. The frame's widths are
// those the window manager announces (_NET_FRAME_EXTENTS), none where it announces none.
WindowPlace place_of(GdkWindow* window);

// Where a window whose outer rectangle is window lies within area: moved along each axis as
// little as needed, not at all where it lies within already; one longer than the area along an
// axis starts where the area does.
GdkRectangle within_area(GdkRectangle window, GdkRectangle area);

// The monitor that holds most of the rectangle, the one nearest to its centre where none holds
// any of it; null on a display without monitors.
GdkMonitor* monitor_holding(GdkDisplay* display, GdkRectangle rectangle);

} // namespace framework::internal
