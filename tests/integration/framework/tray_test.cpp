/*
 * Tests for the tray plug-in. Each test builds a fake application whose context carries a PNG made
 * in memory, and adds one icon with two menu entries through the plug-in. It then checks what a
 * fake status notifier host sees of the registered item. The fixture initialises GTK and marks the
 * calling thread as the UI thread before each test. The icon's handlers append the App they
 * receive to fixture vectors, and tests wait on those with iterate_until.
 */
#include "framework/tray.h"

#include "framework/ui_thread.h"
#include "tests/integration/platform/main_loop.h"
#include "tests/support/fake_status_notifier_host.h"
#include "tests/unit/app/fake_app.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using test::FakeStatusNotifierHost;

// Bound for each wait on the host or the main loop, so a missing item or callback fails the test
// instead of hanging it.
constexpr auto wait_limit = std::chrono::seconds(10);

enum class Alpha { No, Yes };

// A PNG file of one colour, given as 0xRRGGBBAA (the alpha is dropped without an alpha channel).
std::vector<std::uint8_t> png_of(int width, int height, Alpha alpha, guint32 rgba)
{
    // The pixbuf uses 8 bits per sample. With Alpha::No it has three channels, so gdk_pixbuf_fill
    // ignores rgba's low byte: 0x10203000 fills R=0x10, G=0x20, B=0x30.
    auto* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha == Alpha::Yes, 8, width, height);
    gdk_pixbuf_fill(pixbuf, rgba);
    gchar* buffer = nullptr;
    gsize size = 0;
    EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr));
    // Copies the encoded bytes into the vector before GLib's buffer is freed.
    std::vector<std::uint8_t> png(buffer, buffer + size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return png;
}

framework::Context tray_context(std::vector<std::uint8_t> icon_png)
{
    framework::Context context;
    context.package.package_name = "tray-test";
    context.icon_png = std::move(icon_png);
    return context;
}

// The item's first (largest) icon: its size and first pixel as A,R,G,B.
struct FirstPixmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> first_pixel;
    bool operator==(FirstPixmap const&) const = default;
};

FirstPixmap first_pixmap(FakeStatusNotifierHost& host, test::RegisteredItem const& item)
{
    auto pixmaps = host.item_property(item, "IconPixmap");
    // A missing property or an empty array is a non-fatal failure and yields a zeroed FirstPixmap,
    // which then differs from any expected value.
    if (!pixmaps || g_variant_n_children(pixmaps.get()) == 0) {
        ADD_FAILURE() << "the item has no icon";
        return {};
    }
    gint32 width = 0, height = 0;
    g_autoptr(GVariant) bytes = nullptr;
    // Only child 0 is read. "(ii@ay)" yields width, height and the byte array as a GVariant that
    // bytes owns.
    g_variant_get_child(pixmaps.get(), 0, "(ii@ay)", &width, &height, &bytes);
    gsize size = 0;
    auto const* argb = static_cast<std::uint8_t const*>(g_variant_get_fixed_array(bytes, &size, 1));
    // The pixels are ARGB, four bytes each, so a 32×32 icon carries 4096 bytes.
    EXPECT_EQ(size, gsize(width) * gsize(height) * 4u);
    // Keeps the read within a short array, leaving first_pixel empty.
    if (size < 4)
        return { width, height, {} };
    return { width, height, { argb, argb + 4 } };
}

class TrayIcon : public testing::Test {
  protected:
    void SetUp() override
    {
        // Asserting in SetUp stops the test when no display is available.
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
        framework::mark_ui_thread();
    }

    // Initialises the tray plug-in of the application and adds one icon.
    Result<> add_icon(test::FakeApp& app)
    {
        app.add_plugin(std::make_unique<framework::TrayPlugin>());
        auto& plugin = app.plugin<framework::TrayPlugin>();
        TRY(plugin.initialize(app));
        // Both handlers capture this and record the App passed in, so tests can compare it with
        // the FakeApp's address.
        return plugin.add_icon({
            .menu = { { "capture", "Сделать скриншот" }, { "quit", "Выход" } },
            .on_menu_item =
                [this](framework::App& app, std::string_view id) {
                    m_chosen.push_back({ &app, std::string(id) });
                },
            .on_primary_click = [this](framework::App& app) { m_clicked.push_back(&app); },
        });
    }

    // The icon's item, once the host has it.
    std::optional<test::RegisteredItem> shown_icon(test::FakeApp& app)
    {
        auto added = add_icon(app);
        EXPECT_TRUE(added.has_value()) << added.error();
        if (!added)
            return std::nullopt;
        // Only reached once add_icon succeeded.
        return m_host.wait_for_item(wait_limit);
    }

    FakeStatusNotifierHost m_host;
    std::vector<std::pair<framework::App*, std::string>> m_chosen;
    std::vector<framework::App*> m_clicked;
};

} // namespace

TEST_F(TrayIcon, ShowsTheContextIconAtTheTraySizeUnderThePackageName)
{
    // The 256×256 source is scaled to tray_icon_size, and 0x2060c0ff comes back as A,R,G,B bytes
    // ff,20,60,c0.
    test::FakeApp app(tray_context(png_of(256, 256, Alpha::Yes, 0x2060c0ff)));
    auto item = shown_icon(app);
    ASSERT_TRUE(item);

    auto id = m_host.item_property(*item, "Id");
    ASSERT_TRUE(id);
    EXPECT_STREQ(g_variant_get_string(id.get(), nullptr), "tray-test");
    // The colour survives the scaling.
    EXPECT_EQ(first_pixmap(m_host, *item), (FirstPixmap { framework::tray_icon_size,
                                                          framework::tray_icon_size,
                                                          { 0xff, 0x20, 0x60, 0xc0 } }));
}

TEST_F(TrayIcon, AnIconWithoutAlphaIsMadeOpaque)
{
    test::FakeApp app(tray_context(png_of(48, 48, Alpha::No, 0x10203000)));
    auto item = shown_icon(app);
    ASSERT_TRUE(item);
    // With no alpha channel in the source, the colour comes back with alpha 0xff.
    EXPECT_EQ(first_pixmap(m_host, *item), (FirstPixmap { 32, 32, { 0xff, 0x10, 0x20, 0x30 } }));
}

TEST_F(TrayIcon, HandlersGetTheApplication)
{
    test::FakeApp app(tray_context(png_of(64, 64, Alpha::Yes, 0x010203ff)));
    auto item = shown_icon(app);
    ASSERT_TRUE(item);
    ASSERT_TRUE(m_host.activate(*item));
    ASSERT_TRUE(test::iterate_until([&] { return !m_clicked.empty(); }, wait_limit));
    EXPECT_EQ(m_clicked, (std::vector<framework::App*> { &app }));

    // Clicked in the reverse of the menu's order, so m_chosen must read quit then capture,
    // matching the click order rather than the menu's.
    ASSERT_TRUE(m_host.click_menu_entry(*item, "Выход"));
    ASSERT_TRUE(m_host.click_menu_entry(*item, "Сделать скриншот"));
    ASSERT_TRUE(test::iterate_until([&] { return m_chosen.size() >= 2; }, wait_limit));
    EXPECT_EQ(m_chosen, (std::vector<std::pair<framework::App*, std::string>> {
                            { &app, "quit" }, { &app, "capture" } }));
    // What is still queued goes out when the application ends.
    app.plugin<framework::TrayPlugin>().shutdown(app);
}

TEST_F(TrayIcon, AnUnreadableIconIsRefusedWithItsReason)
{
    // A short byte sequence that cannot decode as an image.
    test::FakeApp app(tray_context({ 0x89, 'P', 'N', 'G', 1, 2, 3 }));
    auto added = add_icon(app);
    ASSERT_FALSE(added.has_value());
    // rfind at position 0 checks only the prefix, leaving the reason that follows it free.
    EXPECT_EQ(added.error().rfind("The tray icon could not be read: ", 0), 0u) << added.error();
}
