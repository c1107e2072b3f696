#include "platform/tray.h"

#include "tests/integration/platform/main_loop.h"
#include "tests/integration/platform/system_tray_process.h"
#include "tests/integration/platform/xdotool.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr auto wait_limit = std::chrono::seconds(10);

using GVariantPtr = std::unique_ptr<GVariant, decltype(&g_variant_unref)>;

// A connection to the session bus of the test's own, apart from the tray's.
GDBusConnection* new_bus_connection()
{
    g_autoptr(GError) error = nullptr;
    g_autofree char* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (address == nullptr)
        return nullptr;
    return g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
}

// Calls a method and runs the main loop until the answer is there (the tray answers on it).
GVariantPtr call(GDBusConnection* bus, std::string const& destination, char const* path,
                 char const* interface, char const* method, GVariant* parameters)
{
    struct Answer {
        bool done = false;
        GVariant* reply = nullptr;
        std::string error;
    } answer;
    g_dbus_connection_call(
        bus, destination.c_str(), path, interface, method, parameters, nullptr,
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto& answer = *static_cast<Answer*>(data);
            g_autoptr(GError) error = nullptr;
            answer.reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            if (error)
                answer.error = error->message;
            answer.done = true;
        },
        &answer);
    EXPECT_TRUE(test::iterate_until([&] { return answer.done; }, wait_limit))
        << method << " unanswered";
    EXPECT_EQ(answer.error, "") << method;
    return GVariantPtr(answer.reply, g_variant_unref);
}

constexpr char const* watcher_xml = R"xml(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
  </interface>
</node>)xml";

// Stands in for the desktop's StatusNotifierWatcher on the private session bus.
class FakeWatcher {
  public:
    enum class Answer { Accept, Refuse };

    explicit FakeWatcher(Answer answer = Answer::Accept)
        : m_bus(new_bus_connection()), m_answer(answer)
    {
        static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(watcher_xml, nullptr);
        static GDBusInterfaceVTable const vtable {
            .method_call =
                [](GDBusConnection*, char const* sender, char const*, char const*, char const*,
                   GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
                    char const* service = nullptr;
                    g_variant_get(parameters, "(&s)", &service);
                    auto& watcher = *static_cast<FakeWatcher*>(self);
                    watcher.m_registrations.push_back({ service, sender });
                    if (watcher.m_answer == Answer::Refuse)
                        g_dbus_method_invocation_return_dbus_error(
                            invocation, "org.kde.StatusNotifierWatcher.Error", "refused");
                    else
                        g_dbus_method_invocation_return_value(invocation, nullptr);
                },
            .get_property = nullptr,
            .set_property = nullptr,
            .padding = {},
        };
        m_object = g_dbus_connection_register_object(
            m_bus, "/StatusNotifierWatcher", node->interfaces[0], &vtable, this, nullptr, nullptr);
        m_name = g_bus_own_name_on_connection(
            m_bus, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
            [](GDBusConnection*, char const*, gpointer self) {
                static_cast<FakeWatcher*>(self)->m_owns_name = true;
            },
            nullptr, this, nullptr);
        EXPECT_TRUE(test::iterate_until([&] { return m_owns_name; }, wait_limit))
            << "the fake watcher did not get its name";
    }
    ~FakeWatcher()
    {
        g_bus_unown_name(m_name);
        g_dbus_connection_unregister_object(m_bus, m_object);
        g_dbus_connection_close_sync(m_bus, nullptr, nullptr);
        g_object_unref(m_bus);
    }

    struct Registration {
        std::string service;
        std::string sender;
    };
    std::vector<Registration> const& registrations() const { return m_registrations; }
    GDBusConnection* bus() const { return m_bus; }

    bool wait_for_registrations(std::size_t count)
    {
        return test::iterate_until([&] { return m_registrations.size() >= count; }, wait_limit);
    }

  private:
    GDBusConnection* m_bus;
    Answer m_answer;
    guint m_object = 0;
    guint m_name = 0;
    bool m_owns_name = false;
    std::vector<Registration> m_registrations;
};

// A 32 × 32 icon whose first pixel differs from the rest, to see the byte order.
platform::TrayImage test_icon()
{
    platform::TrayImage icon { 32, 32, {} };
    for (int i = 0; i < 32 * 32; ++i)
        icon.rgba.insert(icon.rgba.end(), { 0x11, 0x22, 0x33, 0xff });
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
    for (GList* entry = toplevels; entry != nullptr; entry = entry->next) {
        auto* child = gtk_bin_get_child(GTK_BIN(entry->data));
        shown |= child != nullptr && GTK_IS_MENU(child) && gtk_widget_get_mapped(child);
    }
    g_list_free(toplevels);
    return shown;
}

struct MenuEntry {
    int id;
    std::string label;
    std::string type;
};

std::vector<MenuEntry> menu_entries(GVariant* layout_reply)
{
    guint revision = 0;
    g_autoptr(GVariant) layout = nullptr;
    g_variant_get(layout_reply, "(u@(ia{sv}av))", &revision, &layout);
    g_autoptr(GVariant) children = g_variant_get_child_value(layout, 2);
    std::vector<MenuEntry> entries;
    for (gsize i = 0; i < g_variant_n_children(children); ++i) {
        g_autoptr(GVariant) boxed = g_variant_get_child_value(children, i);
        g_autoptr(GVariant) child = g_variant_get_variant(boxed);
        gint32 id = 0;
        g_autoptr(GVariant) properties = nullptr;
        g_variant_get_child(child, 0, "i", &id);
        properties = g_variant_get_child_value(child, 1);
        char const* label = "";
        char const* type = "";
        g_variant_lookup(properties, "label", "&s", &label);
        g_variant_lookup(properties, "type", "&s", &type);
        entries.push_back({ id, label, type });
    }
    return entries;
}

class Tray : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display"; }

    void create_tray()
    {
        auto tray =
            platform::Tray::create({ "test-tray",
                                     test_icon(),
                                     { { "capture", "Сделать скриншот" },
                                       { "settings", "Настройки" },
                                       { "quit", "Выход" } },
                                     [this](std::string_view id) { m_chosen.emplace_back(id); },
                                     [this] { ++m_primary_clicks; } });
        ASSERT_TRUE(tray.has_value()) << tray.error();
        m_tray = std::move(*tray);
    }

    bool wait_for_host(platform::TrayHost host)
    {
        return test::iterate_until([&] { return m_tray->host() == host; }, wait_limit);
    }

    // Registers with a fresh watcher and gives the name the item registered under.
    std::string registered_item(FakeWatcher& watcher)
    {
        EXPECT_TRUE(watcher.wait_for_registrations(1)) << "the item did not register";
        return watcher.registrations().empty() ? "" : watcher.registrations()[0].service;
    }

    GVariantPtr item_call(FakeWatcher& watcher, char const* method, GVariant* parameters)
    {
        return call(watcher.bus(), registered_item(watcher), "/StatusNotifierItem",
                    "org.kde.StatusNotifierItem", method, parameters);
    }

    GVariantPtr menu_call(FakeWatcher& watcher, char const* method, GVariant* parameters)
    {
        return call(watcher.bus(), registered_item(watcher), "/MenuBar", "com.canonical.dbusmenu",
                    method, parameters);
    }

    // The top level of the menu as the host reads it.
    std::vector<MenuEntry> menu_layout(FakeWatcher& watcher)
    {
        auto reply = menu_call(watcher, "GetLayout",
                               g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
        return reply ? menu_entries(reply.get()) : std::vector<MenuEntry> {};
    }

    std::unique_ptr<platform::Tray> m_tray;
    std::vector<std::string> m_chosen;
    int m_primary_clicks = 0;
};

} // namespace

TEST_F(Tray, RegistersWithTheWatcher)
{
    FakeWatcher watcher;
    create_tray();
    bool status_icon_seen = false;
    ASSERT_TRUE(test::iterate_until(
        [&] {
            status_icon_seen |= m_tray->host() == platform::TrayHost::StatusIcon;
            return m_tray->host() == platform::TrayHost::StatusNotifier;
        },
        wait_limit));
    EXPECT_FALSE(status_icon_seen) << "the status icon came up although a watcher runs";
    auto service = registered_item(watcher);
    EXPECT_EQ(service.rfind("org.kde.StatusNotifierItem-", 0), 0u) << service;

    // The name registered belongs to the connection that called.
    auto owner =
        call(watcher.bus(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
             "GetNameOwner", g_variant_new("(s)", service.c_str()));
    ASSERT_TRUE(owner);
    char const* unique = nullptr;
    g_variant_get(owner.get(), "(&s)", &unique);
    EXPECT_EQ(unique, watcher.registrations()[0].sender);
}

TEST_F(Tray, PropertiesReadBackWithoutTitleOrToolTip)
{
    FakeWatcher watcher;
    create_tray();
    auto reply = call(watcher.bus(), registered_item(watcher), "/StatusNotifierItem",
                      "org.freedesktop.DBus.Properties", "GetAll",
                      g_variant_new("(s)", "org.kde.StatusNotifierItem"));
    ASSERT_TRUE(reply);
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
    gboolean is_menu = TRUE;
    ASSERT_TRUE(g_variant_lookup(properties, "ItemIsMenu", "b", &is_menu));
    EXPECT_FALSE(is_menu);
    for (auto absent : { "Title", "ToolTip" }) {
        SCOPED_TRACE(absent);
        g_autoptr(GVariant) found = g_variant_lookup_value(properties, absent, nullptr);
        EXPECT_FALSE(found);
    }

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
    auto const* argb = static_cast<std::uint8_t const*>(g_variant_get_fixed_array(bytes, &size, 1));
    ASSERT_EQ(size, 32u * 32u * 4u);
    EXPECT_EQ(std::vector<std::uint8_t>(argb, argb + 8),
              (std::vector<std::uint8_t> { 0x80, 0xa0, 0xb0, 0xc0, 0xff, 0x11, 0x22, 0x33 }));
}

TEST_F(Tray, ActivateIsThePrimaryClick)
{
    FakeWatcher watcher;
    create_tray();
    ASSERT_TRUE(item_call(watcher, "SecondaryActivate", g_variant_new("(ii)", 1, 1)));
    ASSERT_TRUE(item_call(watcher, "Scroll", g_variant_new("(is)", 1, "vertical")));
    EXPECT_EQ(m_primary_clicks, 0);
    ASSERT_TRUE(item_call(watcher, "Activate", g_variant_new("(ii)", 10, 10)));
    EXPECT_EQ(m_primary_clicks, 1);
    EXPECT_TRUE(m_chosen.empty());
}

TEST_F(Tray, MenuLayoutHasTheItemsInOrder)
{
    FakeWatcher watcher;
    create_tray();
    auto entries = menu_layout(watcher);
    ASSERT_EQ(entries.size(), 3u);
    std::vector<std::string> labels;
    for (auto const& entry : entries) {
        labels.push_back(entry.label);
        EXPECT_EQ(entry.type, "") << "not a plain item: " << entry.label;
    }
    EXPECT_EQ(labels, (std::vector<std::string> { "Сделать скриншот", "Настройки", "Выход" }));
}

TEST_F(Tray, ClickedMenuEventChoosesTheItem)
{
    FakeWatcher watcher;
    create_tray();
    auto entries = menu_layout(watcher);
    ASSERT_EQ(entries.size(), 3u);

    for (std::size_t pick : { 1u, 2u, 0u }) {
        SCOPED_TRACE(entries[pick].label);
        ASSERT_TRUE(menu_call(
            watcher, "Event",
            g_variant_new("(isvu)", entries[pick].id, "clicked", g_variant_new_int32(0), 0u)));
    }
    // dbusmenu may hand the click on from an idle callback.
    ASSERT_TRUE(test::iterate_until([&] { return m_chosen.size() >= 3; }, wait_limit));
    EXPECT_EQ(m_chosen, (std::vector<std::string> { "settings", "quit", "capture" }));
    EXPECT_EQ(m_primary_clicks, 0);
}

TEST_F(Tray, ContextMenuOpensTheMenu)
{
    FakeWatcher watcher;
    create_tray();
    ASSERT_TRUE(item_call(watcher, "ContextMenu", g_variant_new("(ii)", 50, 50)));
    EXPECT_TRUE(test::iterate_until(menu_is_open, wait_limit)) << "no menu opened";
}

TEST_F(Tray, WithoutWatcherItIsAStatusIcon)
{
    create_tray();
    EXPECT_TRUE(wait_for_host(platform::TrayHost::StatusIcon));
}

// The status icon docked into a tray of another process, the pointer over it.
class TrayStatusIcon : public Tray {
  protected:
    void SetUp() override
    {
        m_system_tray = std::make_unique<test::SystemTrayProcess>();
        ASSERT_TRUE(m_system_tray->is_ready()) << "the system tray did not start";
        Tray::SetUp();
        create_tray();
        ASSERT_TRUE(wait_for_host(platform::TrayHost::StatusIcon));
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
        auto* window = gdk_device_get_window_at_position(pointer, nullptr, nullptr);
        gpointer widget = nullptr;
        if (window != nullptr)
            gdk_window_get_user_data(window, &widget);
        return widget != nullptr && gtk_widget_get_mapped(GTK_WIDGET(widget));
    }

    std::unique_ptr<test::SystemTrayProcess> m_system_tray;
};

TEST_F(TrayStatusIcon, PrimaryClickCountsOnTheLeftButtonRelease)
{
    test::xdotool({ "mousedown", "1" });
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
    FakeWatcher watcher(FakeWatcher::Answer::Refuse);
    create_tray();
    registered_item(watcher);
    EXPECT_TRUE(wait_for_host(platform::TrayHost::StatusIcon));
}

TEST_F(Tray, FollowsTheWatcherComingAndGoing)
{
    create_tray();
    ASSERT_TRUE(wait_for_host(platform::TrayHost::StatusIcon));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        {
            FakeWatcher watcher;
            registered_item(watcher);
            EXPECT_TRUE(wait_for_host(platform::TrayHost::StatusNotifier));
        }
        EXPECT_TRUE(wait_for_host(platform::TrayHost::StatusIcon));
    }
}

TEST_F(Tray, RefusesAnIconThatDoesNotMatchItsSize)
{
    auto tray = platform::Tray::create({ "test-tray",
                                         { 4, 4, std::vector<std::uint8_t>(10) },
                                         {},
                                         [](std::string_view) {},
                                         [] {} });
    ASSERT_FALSE(tray.has_value());
    EXPECT_EQ(tray.error(), "Tray icon image does not match its size");
}
