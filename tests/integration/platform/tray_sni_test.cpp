/*
 * Tests platform::Tray in both of its hosting modes: as a StatusNotifierItem registered with a
 * FakeStatusNotifierHost on D-Bus, and as a GTK status icon docked into a separately spawned
 * XEmbed tray when no watcher runs. The Tray fixture builds one tray with three menu entries and
 * records what the tray reports: chosen entry ids go into m_chosen and primary clicks into
 * m_primary_clicks. Each test drives the tray either through D-Bus calls or through xdotool input.
 * It then spins the main loop with iterate_until until the expected state appears, bounded by
 * wait_limit. Most tests create the watcher before the tray, so the tray finds it at startup;
 * FollowsTheWatcherComingAndGoing starts watchers only afterwards.
 */
#include "platform/tray.h"

#include "tests/integration/platform/main_loop.h"
#include "tests/integration/platform/system_tray_process.h"
#include "tests/integration/platform/xdotool.h"
#include "tests/support/fake_status_notifier_host.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Upper bound on every main-loop wait; a wait that runs out makes its check fail instead of
// hanging the test.
constexpr auto wait_limit = std::chrono::seconds(10);

using test::FakeStatusNotifierHost;
using test::GVariantPtr;
using test::RegisteredItem;

// A 32 × 32 icon whose first pixel differs from the rest, to see the byte order.
platform::TrayImage test_icon()
{
    // The rgba starts empty and the loop appends 4 bytes per pixel, giving 32 * 32 * 4 = 4096
    // bytes, which matches the stated size, so Tray::create accepts it.
    platform::TrayImage icon { 32, 32, {} };
    for (int i = 0; i < 32 * 32; ++i)
        icon.rgba.insert(icon.rgba.end(), { 0x11, 0x22, 0x33, 0xff });
    // The first pixel is RGBA a0 b0 c0 80 and every other pixel is 11 22 33 ff, so a reordering of
    // channels into ARGB shows up as 80 a0 b0 c0.
    icon.rgba[0] = 0xa0;
    icon.rgba[1] = 0xb0;
    icon.rgba[2] = 0xc0;
    icon.rgba[3] = 0x80;
    return icon;
}

// Whether a popup menu of this process is on screen.
bool menu_is_open()
{
    bool shown = false;
    GList* toplevels = gtk_window_list_toplevels();
    // Only a toplevel whose child is a mapped GtkMenu counts; windows without a child are passed
    // over because of the null check.
    for (GList* entry = toplevels; entry != nullptr; entry = entry->next) {
        auto* child = gtk_bin_get_child(GTK_BIN(entry->data));
        shown |= child != nullptr && GTK_IS_MENU(child) && gtk_widget_get_mapped(child);
    }
    // The list is freed, but not the windows in it.
    g_list_free(toplevels);
    return shown;
}

class Tray : public testing::Test {
  protected:
    // gtk_init_check fails without a display; a fatal assertion in SetUp keeps the test body from
    // running.
    void SetUp() override { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display"; }

    void create_tray()
    {
        // The entry labels are matched verbatim by MenuLayoutHasTheItemsInOrder. The activation
        // callback appends each chosen id in the order chosen, and the primary callback counts
        // clicks.
        auto tray =
            platform::Tray::create({ "test-tray",
                                     test_icon(),
                                     { { "capture", "Сделать скриншот" },
                                       { "settings", "Настройки" },
                                       { "quit", "Выход" } },
                                     [this](std::string_view id) { m_chosen.emplace_back(id); },
                                     [this] { ++m_primary_clicks; } });
        // On failure the tray's error string becomes the assertion message.
        ASSERT_TRUE(tray.has_value()) << tray.error();
        m_tray = std::move(*tray);
    }

    bool wait_for_host(platform::TrayHost host)
    {
        // Checks host() after each main-loop iteration and returns false if it has not reached
        // host within wait_limit.
        return test::iterate_until([&] { return m_tray->host() == host; }, wait_limit);
    }

    // The item, once it has registered with the watcher.
    RegisteredItem registered_item(FakeStatusNotifierHost& watcher)
    {
        // On a timeout this only records a failure. If no registration arrived, a default
        // RegisteredItem is returned, so later calls fail on its empty fields rather than index
        // past the end.
        EXPECT_TRUE(watcher.wait_for_registrations(1, wait_limit)) << "the item did not register";
        auto registrations = watcher.registrations();
        return registrations.empty() ? RegisteredItem {} : registrations[0];
    }

    GVariantPtr item_call(FakeStatusNotifierHost& watcher, char const* method,
                          GVariant* parameters)
    {
        // Waiting for the registration first lets a test call the item right after create_tray.
        return watcher.call_item(registered_item(watcher), method, parameters);
    }

    std::unique_ptr<platform::Tray> m_tray;
    std::vector<std::string> m_chosen;
    int m_primary_clicks = 0;
};

} // namespace

TEST_F(Tray, RegistersWithTheWatcher)
{
    FakeStatusNotifierHost watcher;
    create_tray();
    // This flag accumulates over every poll, so even a brief StatusIcon phase before the watcher
    // answers is caught.
    bool status_icon_seen = false;
    ASSERT_TRUE(test::iterate_until(
        [&] {
            status_icon_seen |= m_tray->host() == platform::TrayHost::StatusIcon;
            return m_tray->host() == platform::TrayHost::StatusNotifier;
        },
        wait_limit));
    EXPECT_FALSE(status_icon_seen) << "the status icon came up although a watcher runs";
    auto item = registered_item(watcher);
    // rfind with position 0 yields 0 only when the service name starts with the prefix; for
    // example "org.kde.StatusNotifierItem-7-1" gives 0.
    EXPECT_EQ(item.service.rfind("org.kde.StatusNotifierItem-", 0), 0u) << item.service;

    // The name registered belongs to the connection that called.
    auto owner = watcher.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                              "org.freedesktop.DBus", "GetNameOwner",
                              g_variant_new("(s)", item.service.c_str()));
    ASSERT_TRUE(owner);
    char const* unique = nullptr;
    // "&s" borrows the string from the reply, which stays alive through the comparison with the
    // sender that the watcher recorded.
    g_variant_get(owner.get(), "(&s)", &unique);
    EXPECT_EQ(unique, item.sender);
}

TEST_F(Tray, PropertiesReadBackWithoutTitleOrToolTip)
{
    FakeStatusNotifierHost watcher;
    create_tray();
    auto item = registered_item(watcher);
    auto reply = watcher.call(item.bus_name, item.object_path, "org.freedesktop.DBus.Properties",
                              "GetAll", g_variant_new("(s)", "org.kde.StatusNotifierItem"));
    ASSERT_TRUE(reply);
    // GetAll answers with a tuple holding one a{sv}; child 0 is that dictionary.
    g_autoptr(GVariant) properties = g_variant_get_child_value(reply.get(), 0);

    struct Text {
        char const* name;
        char const* value;
    };
    for (auto [name, value] :
         { Text { "Category", "ApplicationStatus" }, Text { "Id", "test-tray" },
           Text { "Status", "Active" }, Text { "Menu", "/MenuBar" } }) {
        SCOPED_TRACE(name);
        g_autoptr(GVariant) found = g_variant_lookup_value(properties, name, nullptr);
        ASSERT_TRUE(found);
        EXPECT_STREQ(g_variant_get_string(found, nullptr), value);
    }
    // Starting from TRUE means only a real false value read from the properties can pass the check
    // below.
    gboolean is_menu = TRUE;
    ASSERT_TRUE(g_variant_lookup(properties, "ItemIsMenu", "b", &is_menu));
    EXPECT_FALSE(is_menu);
    for (auto absent : { "Title", "ToolTip" }) {
        SCOPED_TRACE(absent);
        g_autoptr(GVariant) found = g_variant_lookup_value(properties, absent, nullptr);
        EXPECT_FALSE(found);
    }

    // Because the lookup is type-checked, a property of any other type yields null and fails the
    // assertion.
    g_autoptr(GVariant) pixmaps =
        g_variant_lookup_value(properties, "IconPixmap", G_VARIANT_TYPE("a(iiay)"));
    ASSERT_TRUE(pixmaps);
    ASSERT_GE(g_variant_n_children(pixmaps), 1u);
    gint32 width = 0, height = 0;
    g_autoptr(GVariant) bytes = nullptr;
    g_variant_get_child(pixmaps, 0, "(ii@ay)", &width, &height, &bytes);
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 32);
    gsize size = 0;
    // With an element size of 1, size counts bytes: 32 * 32 * 4 = 4096.
    auto const* argb = static_cast<std::uint8_t const*>(g_variant_get_fixed_array(bytes, &size, 1));
    ASSERT_EQ(size, 32u * 32u * 4u);
    // The expected bytes are the first pixel converted to ARGB, followed by a plain pixel 11 22 33
    // ff reordered to ff 11 22 33.
    EXPECT_EQ(std::vector<std::uint8_t>(argb, argb + 8),
              (std::vector<std::uint8_t> { 0x80, 0xa0, 0xb0, 0xc0, 0xff, 0x11, 0x22, 0x33 }));
}

TEST_F(Tray, ActivateIsThePrimaryClick)
{
    FakeStatusNotifierHost watcher;
    create_tray();
    // These calls must be answered, yet neither of them may count as a primary click.
    ASSERT_TRUE(item_call(watcher, "SecondaryActivate", g_variant_new("(ii)", 1, 1)));
    ASSERT_TRUE(item_call(watcher, "Scroll", g_variant_new("(is)", 1, "vertical")));
    EXPECT_EQ(m_primary_clicks, 0);
    ASSERT_TRUE(item_call(watcher, "Activate", g_variant_new("(ii)", 10, 10)));
    EXPECT_EQ(m_primary_clicks, 1);
    EXPECT_TRUE(m_chosen.empty());
}

TEST_F(Tray, MenuLayoutHasTheItemsInOrder)
{
    FakeStatusNotifierHost watcher;
    create_tray();
    auto entries = watcher.menu(registered_item(watcher));
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 3u);
    std::vector<std::string> labels;
    for (auto const& entry : *entries) {
        labels.push_back(entry.label);
        EXPECT_EQ(entry.type, "") << "not a plain item: " << entry.label;
    }
    EXPECT_EQ(labels, (std::vector<std::string> { "Сделать скриншот", "Настройки", "Выход" }));
}

TEST_F(Tray, ClickedMenuEventChoosesTheItem)
{
    FakeStatusNotifierHost watcher;
    create_tray();
    auto item = registered_item(watcher);
    auto entries = watcher.menu(item);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 3u);

    // The clicks go in the order 1, 2, 0, unlike the layout order, so the expected ids settings,
    // quit, capture show that each click maps to its own entry.
    for (std::size_t pick : { 1u, 2u, 0u }) {
        SCOPED_TRACE((*entries)[pick].label);
        ASSERT_TRUE(watcher.click_menu_entry(item, (*entries)[pick].id));
    }
    // dbusmenu may hand the click on from an idle callback.
    ASSERT_TRUE(test::iterate_until([&] { return m_chosen.size() >= 3; }, wait_limit));
    EXPECT_EQ(m_chosen, (std::vector<std::string> { "settings", "quit", "capture" }));
    EXPECT_EQ(m_primary_clicks, 0);
}

TEST_F(Tray, ContextMenuOpensTheMenu)
{
    FakeStatusNotifierHost watcher;
    create_tray();
    // The ContextMenu call has to open a GTK menu in this process, which menu_is_open then finds
    // among its toplevels.
    ASSERT_TRUE(item_call(watcher, "ContextMenu", g_variant_new("(ii)", 50, 50)));
    EXPECT_TRUE(test::iterate_until(menu_is_open, wait_limit)) << "no menu opened";
}

TEST_F(Tray, WithoutWatcherItIsAStatusIcon)
{
    // No watcher owns the name here, so the tray has to settle on the status icon.
    create_tray();
    EXPECT_TRUE(wait_for_host(platform::TrayHost::StatusIcon));
}

// The status icon docked into a tray of another process, the pointer over it.
class TrayStatusIcon : public Tray {
  protected:
    void SetUp() override
    {
        // The tray process is started first, so it already owns its selection when GTK initialises
        // and the tray's icon is created.
        m_system_tray = std::make_unique<test::SystemTrayProcess>();
        ASSERT_TRUE(m_system_tray->is_ready()) << "the system tray did not start";
        Tray::SetUp();
        create_tray();
        ASSERT_TRUE(wait_for_host(platform::TrayHost::StatusIcon));
        // wait_for_icon reads the "icon X Y" line that the tray prints once the icon is docked and
        // shown.
        auto centre = m_system_tray->wait_for_icon();
        ASSERT_TRUE(centre) << "the status icon did not dock";
        test::xdotool({ "mousemove", "--sync", std::to_string(centre->first),
                        std::to_string(centre->second) });
        // The tray may still be giving the icon its size: wait until it is under the pointer.
        ASSERT_TRUE(test::iterate_until(pointer_is_over_our_window, wait_limit))
            << "the icon is not under the pointer";
    }

    // Whether the pointer is over a window of this process whose widget GTK has mapped (the
    // X window may be mapped by the tray before GTK takes the widget as shown).
    static bool pointer_is_over_our_window()
    {
        auto* pointer =
            gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
        // GDK reports only windows that it knows, so a position over another client's window gives
        // null.
        auto* window = gdk_device_get_window_at_position(pointer, nullptr, nullptr);
        gpointer widget = nullptr;
        if (window != nullptr)
            gdk_window_get_user_data(window, &widget);
        return widget != nullptr && gtk_widget_get_mapped(GTK_WIDGET(widget));
    }

    // Destroying this with the fixture stops the tray process and reaps it.
    std::unique_ptr<test::SystemTrayProcess> m_system_tray;
};

TEST_F(TrayStatusIcon, PrimaryClickCountsOnTheLeftButtonRelease)
{
    test::xdotool({ "mousedown", "1" });
    // Draining pending events after the press means a click wrongly counted on press would already
    // show in the check.
    test::handle_pending_events();
    EXPECT_EQ(m_primary_clicks, 0) << "the press counted as a click";
    test::xdotool({ "mouseup", "1" });
    EXPECT_TRUE(test::iterate_until([&] { return m_primary_clicks == 1; }, wait_limit));
    EXPECT_FALSE(menu_is_open());
}

TEST_F(TrayStatusIcon, RightButtonOpensTheMenu)
{
    test::xdotool({ "click", "3" });
    ASSERT_TRUE(test::iterate_until(menu_is_open, wait_limit)) << "no menu opened";
    EXPECT_EQ(m_primary_clicks, 0);
    // The open menu has the keyboard: the second item is "settings".
    test::xdotool({ "key", "Down", "Down", "Return" });
    ASSERT_TRUE(test::iterate_until([&] { return !m_chosen.empty(); }, wait_limit));
    EXPECT_EQ(m_chosen, std::vector<std::string> { "settings" });
}

TEST_F(Tray, RefusedRegistrationFallsBackToTheStatusIcon)
{
    FakeStatusNotifierHost watcher(FakeStatusNotifierHost::Answer::Refuse);
    create_tray();
    // The return value is ignored; the call only waits until the registration has been attempted
    // and refused.
    registered_item(watcher);
    EXPECT_TRUE(wait_for_host(platform::TrayHost::StatusIcon));
}

TEST_F(Tray, FollowsTheWatcherComingAndGoing)
{
    create_tray();
    ASSERT_TRUE(wait_for_host(platform::TrayHost::StatusIcon));
    // Two rounds check that switching works repeatedly; the watcher leaves the bus when its scope
    // closes, and the tray has to notice that.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        {
            FakeStatusNotifierHost watcher;
            registered_item(watcher);
            EXPECT_TRUE(wait_for_host(platform::TrayHost::StatusNotifier));
        }
        EXPECT_TRUE(wait_for_host(platform::TrayHost::StatusIcon));
    }
}

TEST_F(Tray, RefusesAnIconThatDoesNotMatchItsSize)
{
    // A 4 × 4 image needs 4 * 4 * 4 = 64 bytes; with only 10, create must return the size error.
    auto tray = platform::Tray::create({ "test-tray",
                                         { 4, 4, std::vector<std::uint8_t>(10) },
                                         {},
                                         [](std::string_view) {},
                                         [] {} });
    ASSERT_FALSE(tray.has_value());
    EXPECT_EQ(tray.error(), "Tray icon image does not match its size");
}
