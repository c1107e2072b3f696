/*
 * Turns the context's icon PNG into a square RGBA image and registers it with the platform tray,
 * one platform tray per add_icon call. The plug-in keeps the App from initialize, which add_icon
 * requires, and flushes every tray at shutdown. Menu and click handlers are wrapped so that they
 * receive that App.
 */
#include "framework/tray.h"

#include "framework/app.h"
#include "framework/internal/gobject_ptr.h"
#include "framework/ui_thread.h"

#include "base/verify.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>

namespace framework {

static std::string unreadable_icon_text(std::string_view reason)
{
    return "The tray icon could not be read: " + std::string(reason);
}

// The PNG scaled to size × size, as straight R,G,B,A rows.
static Result<platform::TrayImage> icon_image(std::vector<std::uint8_t> const& png, int size)
{
    internal::GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
    g_autoptr(GError) error = nullptr;
    // Both writing the whole buffer and closing the loader can fail. Close is what finishes
    // decoding, and either failure leaves error set for its message.
    if (!gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), &error) ||
        !gdk_pixbuf_loader_close(loader.get(), &error))
        return fail(unreadable_icon_text(error->message));
    auto* decoded = gdk_pixbuf_loader_get_pixbuf(loader.get());
    if (decoded == nullptr)
        return fail(unreadable_icon_text("no image"));
    internal::GObjectPtr<GdkPixbuf> scaled(
        gdk_pixbuf_scale_simple(decoded, size, size, GDK_INTERP_HYPER));
    if (!scaled)
        return fail(unreadable_icon_text("it could not be scaled"));
    // add_alpha with FALSE adds a fully opaque alpha channel, so the copy below can always take
    // four bytes per pixel.
    if (!gdk_pixbuf_get_has_alpha(scaled.get()))
        scaled.reset(gdk_pixbuf_add_alpha(scaled.get(), FALSE, 0, 0, 0));
    // 8 bits per sample is all GdkPixbuf makes.
    VERIFY(gdk_pixbuf_get_bits_per_sample(scaled.get()) == 8 &&
           gdk_pixbuf_get_n_channels(scaled.get()) == 4);

    platform::TrayImage image { size, size, {} };
    auto row_bytes = static_cast<std::size_t>(size) * 4;
    image.rgba.resize(row_bytes * static_cast<std::size_t>(size));
    auto const* pixels = gdk_pixbuf_read_pixels(scaled.get());
    auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(scaled.get()));
    // GdkPixbuf rows may be padded, so each row is copied on its own, from its stride into tightly
    // packed rows; for size 32 that is 32 copies of 128 bytes.
    for (std::size_t y = 0; y < static_cast<std::size_t>(size); ++y)
        std::memcpy(image.rgba.data() + y * row_bytes, pixels + y * stride, row_bytes);
    return image;
}

TrayPlugin::TrayPlugin() = default;

TrayPlugin::~TrayPlugin() = default;

Result<> TrayPlugin::initialize(App& app)
{
    m_app = &app;
    return {};
}

void TrayPlugin::shutdown(App&)
{
    for (auto& tray : m_trays)
        tray->flush();
}

Result<> TrayPlugin::add_icon(TrayIconOptions options)
{
    // Only initialize sets m_app, so an icon cannot be added before the plug-in is initialized.
    VERIFY(on_ui_thread() && m_app);
    auto const& context = m_app->context();
    VERIFY(!context.icon_png.empty());
    auto icon = TRY(icon_image(context.icon_png, tray_icon_size));
    auto& app = *m_app;
    auto tray = TRY(platform::Tray::create({
        .id = context.package.package_name,
        .icon = std::move(icon),
        .items = std::move(options.menu),
        .on_menu_item = [&app, handler = std::move(options.on_menu_item)](
                            std::string_view id) mutable { handler(app, id); },
        .on_primary_click =
            [&app, handler = std::move(options.on_primary_click)]() mutable { handler(app); },
    }));
    m_trays.push_back(std::move(tray));
    return {};
}

} // namespace framework
