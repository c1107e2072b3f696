/*
 * Decodes embedded PNG data into pixbufs, optionally scaled, and scales and crops a picture so
 * that it covers a given size.
 */
#include "installer/wizard/picture.h"

#include <gio/gio.h>

#include <algorithm>
#include <cmath>

namespace installer::wizard {

PixbufPtr picture_from_png(std::span<std::uint8_t const> png, int width, int height)
{
    // Empty data gives no picture without opening a stream.
    if (png.empty())
        return nullptr;
    OwnedBy<GInputStream, g_object_unref> stream(
        g_memory_input_stream_new_from_data(png.data(), gssize(png.size()), nullptr));
    g_autoptr(GError) error = nullptr;
    // The picture is scaled only when both sizes are positive. FALSE drops the aspect ratio, so
    // the result is exactly width by height.
    if (width > 0 && height > 0)
        return PixbufPtr(gdk_pixbuf_new_from_stream_at_scale(stream.get(), width, height, FALSE,
                                                             nullptr, &error));
    // On failure the pixbuf is null, and g_autoptr frees the error.
    return PixbufPtr(gdk_pixbuf_new_from_stream(stream.get(), nullptr, &error));
}

PixbufPtr picture_covering(GdkPixbuf* picture, int width, int height)
{
    int const source_width = gdk_pixbuf_get_width(picture);
    int const source_height = gdk_pixbuf_get_height(picture);
    // The larger scale makes both sides reach at least the target, then the middle is cut out. For
    // example, 200x100 covering 100x100 scales by 1, stays 200x100, and is cropped from x 50.
    double const scale = std::max(double(width) / source_width, double(height) / source_height);
    int const scaled_width = std::max(width, int(std::ceil(source_width * scale)));
    int const scaled_height = std::max(height, int(std::ceil(source_height * scale)));
    PixbufPtr scaled(
        gdk_pixbuf_scale_simple(picture, scaled_width, scaled_height, GDK_INTERP_BILINEAR));
    if (!scaled)
        return nullptr;
    return PixbufPtr(gdk_pixbuf_new_subpixbuf(scaled.get(), (scaled_width - width) / 2,
                                              (scaled_height - height) / 2, width, height));
}

} // namespace installer::wizard
