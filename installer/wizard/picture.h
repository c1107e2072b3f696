#pragma once

#include "base/release_with.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib-object.h>

#include <cstdint>
#include <span>

namespace installer::wizard {

using PixbufPtr = OwnedBy<GdkPixbuf, g_object_unref>;

// The PNG image decoded, scaled to width by height pixels when both are given. Nothing when the
// bytes are no image the system can read.
PixbufPtr picture_from_png(std::span<std::uint8_t const> png, int width = -1, int height = -1);

// The image scaled to cover width by height pixels, its aspect kept and the overflow cut off
// evenly on both sides.
PixbufPtr picture_covering(GdkPixbuf* picture, int width, int height);

} // namespace installer::wizard
