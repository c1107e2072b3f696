#include "framework/internal/window_place.h"

#include <X11/Xatom.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <array>

namespace framework::internal {

GdkRectangle WindowPlace::outer(int inside_width, int inside_height) const
{
    return { x, y, left + inside_width + right, top + inside_height + bottom };
}

// The frame's widths left, right, top and bottom, as the window manager puts them on the window.
static std::array<long, 4> frame_extents(GdkWindow* window)
{
    auto* display = GDK_WINDOW_XDISPLAY(window);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::array<long, 4> extents {};
    if (XGetWindowProperty(display, GDK_WINDOW_XID(window),
                           gdk_x11_get_xatom_by_name_for_display(gdk_window_get_display(window),
                                                                 "_NET_FRAME_EXTENTS"),
                           0, 4, False, XA_CARDINAL, &type, &format, &count, &remaining,
                           &data) == Success &&
        type == XA_CARDINAL && format == 32 && count == 4)
        std::copy_n(reinterpret_cast<long const*>(data), 4, extents.begin());
    if (data)
        XFree(data);
    return extents;
}

WindowPlace place_of(GdkWindow* window)
{
    auto [left, right, top, bottom] = frame_extents(window);
    WindowPlace place {
        .left = int(left), .right = int(right), .top = int(top), .bottom = int(bottom)
    };
    // The inside's corner moves with the frame's, whatever size the window has or is about to get.
    gdk_window_get_origin(window, &place.x, &place.y);
    place.x -= place.left;
    place.y -= place.top;
    place.width = gdk_window_get_width(window);
    place.height = gdk_window_get_height(window);
    return place;
}

// The start of a span of length on an axis where the area spans area_length from area_start.
static int within_span(int start, int length, int area_start, int area_length)
{
    if (length >= area_length)
        return area_start;
    return std::clamp(start, area_start, area_start + area_length - length);
}

GdkRectangle within_area(GdkRectangle window, GdkRectangle area)
{
    return { within_span(window.x, window.width, area.x, area.width),
             within_span(window.y, window.height, area.y, area.height), window.width,
             window.height };
}

GdkMonitor* monitor_holding(GdkDisplay* display, GdkRectangle rectangle)
{
    GdkMonitor* holding = nullptr;
    long most = 0;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        auto* monitor = gdk_display_get_monitor(display, i);
        GdkRectangle geometry, common;
        gdk_monitor_get_geometry(monitor, &geometry);
        if (!gdk_rectangle_intersect(&geometry, &rectangle, &common))
            continue;
        if (long held = long(common.width) * common.height; held > most) {
            most = held;
            holding = monitor;
        }
    }
    if (holding)
        return holding;
    // Outside every monitor: the nearest.
    return gdk_display_get_monitor_at_point(display, rectangle.x + rectangle.width / 2,
                                            rectangle.y + rectangle.height / 2);
}

} // namespace framework::internal
