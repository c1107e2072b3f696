#pragma once

#include "platform/internal/gobject_ptr.h"
#include "platform/tray.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <vector>

namespace platform::internal {

// One icon size as a StatusNotifierItem sends it: ARGB32 pixels in network byte order.
struct ArgbPixmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> argb;
};

// Whether the bytes fit the size.
bool is_well_formed(TrayImage const& image);

// A pixbuf holding a copy of the image.
GObjectPtr<GdkPixbuf> tray_pixbuf(TrayImage const& image);

// The image itself and each common tray size below it, its longer side scaled to that size.
std::vector<ArgbPixmap> tray_pixmaps(TrayImage const& image);

} // namespace platform::internal
