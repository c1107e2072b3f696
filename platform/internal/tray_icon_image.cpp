/*
 * Turns a tray image of R, G, B, A bytes into a GdkPixbuf and into the ARGB pixmaps a
 * StatusNotifierItem sends. tray_pixmaps wraps the image once, converts it, then scales that
 * pixbuf down to each listed size below its longer side.
 */
#include "platform/internal/tray_icon_image.h"

#include "base/verify.h"

#include <algorithm>

namespace platform::internal {

// The sizes notification areas draw at; the host picks the closest.
static constexpr int tray_sizes[] = { 16, 22, 24, 32, 48, 64 };

bool is_well_formed(TrayImage const& image)
{
    // The width is widened to size_t before the product, so large sides cannot overflow int; a 16
    // × 16 image needs exactly 1024 bytes.
    return image.width > 0 && image.height > 0 &&
           image.rgba.size() == static_cast<std::size_t>(image.width) * image.height * 4;
}

GObjectPtr<GdkPixbuf> tray_pixbuf(TrayImage const& image)
{
    VERIFY(is_well_formed(image));
    // g_bytes_new copies the pixels, so the pixbuf does not depend on image living on.
    g_autoptr(GBytes) bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
    return GObjectPtr<GdkPixbuf>(gdk_pixbuf_new_from_bytes(
        bytes, GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height, image.width * 4));
}

static ArgbPixmap to_argb(GdkPixbuf* pixbuf)
{
    ArgbPixmap pixmap { gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf), {} };
    auto const* pixels = gdk_pixbuf_read_pixels(pixbuf);
    auto stride = gdk_pixbuf_get_rowstride(pixbuf);
    pixmap.argb.reserve(static_cast<std::size_t>(pixmap.width) * pixmap.height * 4);
    for (int y = 0; y < pixmap.height; ++y) {
        auto const* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < pixmap.width; ++x) {
            auto const* pixel = row + x * 4;
            // Rows are found through the rowstride, which may exceed 4 × width; each R, G, B, A
            // pixel is written as A, R, G, B.
            pixmap.argb.insert(pixmap.argb.end(), { pixel[3], pixel[0], pixel[1], pixel[2] });
        }
    }
    return pixmap;
}

std::vector<ArgbPixmap> tray_pixmaps(TrayImage const& image)
{
    auto source = tray_pixbuf(image);
    std::vector<ArgbPixmap> pixmaps { to_argb(source.get()) };
    auto longer = std::max(image.width, image.height);
    for (auto size : tray_sizes) {
        // The sizes rise, so the first one not below the longer side ends the loop: a 20 × 10
        // image gets only a 16 × 8 copy.
        if (size >= longer)
            break;
        // max keeps a side that would round to 0 at 1: 100 × 2 scaled to 16 gives 16 × 1.
        auto width = std::max(1, image.width * size / longer);
        auto height = std::max(1, image.height * size / longer);
        GObjectPtr<GdkPixbuf> scaled(
            gdk_pixbuf_scale_simple(source.get(), width, height, GDK_INTERP_HYPER));
        pixmaps.push_back(to_argb(scaled.get()));
    }
    return pixmaps;
}

} // namespace platform::internal
