/*
 * Builds the tray menu twice over: as a GTK popup and as a dbusmenu tree served on the bus. Both
 * keep the item widgets or entries in order, so an activation is turned into a position by
 * index_of and handed to the MenuChoice. TrayDbusMenu also probes its own export over D-Bus,
 * retrying on a timer, before it calls ready.
 */
#include "platform/internal/tray_menus.h"

#include "platform/internal/dbus_call.h"

#include <libdbusmenu-glib/menuitem.h>

#include <algorithm>

namespace platform::internal {

template <typename Item> static std::size_t index_of(std::vector<Item*> const& items, Item* item)
{
    // The position in items, or items.size() when item is not among them.
    return static_cast<std::size_t>(std::ranges::find(items, item) - items.begin());
}

TrayPopupMenu::TrayPopupMenu(std::vector<TrayMenuItem> const& items, MenuChoice on_choice)
    : m_menu(GTK_WIDGET(g_object_ref_sink(gtk_menu_new()))), m_on_choice(std::move(on_choice))
{
    for (auto const& item : items) {
        auto* widget = gtk_menu_item_new_with_label(item.label.c_str());
        // The handler gets this as its data, so the menu must outlive every connection; the
        // destructor disconnects them.
        g_signal_connect(widget, "activate", G_CALLBACK(+[](GtkMenuItem* chosen, gpointer self) {
                             auto& menu = *static_cast<TrayPopupMenu*>(self);
                             menu.m_on_choice(index_of(menu.m_items, GTK_WIDGET(chosen)));
                         }),
                         this);
        gtk_menu_shell_append(GTK_MENU_SHELL(m_menu.get()), widget);
        gtk_widget_show(widget);
        m_items.push_back(widget);
    }
}

TrayPopupMenu::~TrayPopupMenu()
{
    for (auto* item : m_items)
        g_signal_handlers_disconnect_by_data(item, this);
    // Handlers are disconnected first, so destroying the menu cannot call back into this object.
    gtk_widget_destroy(m_menu.get());
}

void TrayPopupMenu::popup(GdkEvent const* trigger)
{
    gtk_menu_popup_at_pointer(GTK_MENU(m_menu.get()), trigger);
}

void TrayPopupMenu::popup_at(int x, int y)
{
    // A 1 × 1 rectangle on the root window with north-west gravity on both sides puts the menu's
    // top-left corner at the point.
    GdkRectangle const point { x, y, 1, 1 };
    gtk_menu_popup_at_rect(GTK_MENU(m_menu.get()), gdk_get_default_root_window(), &point,
                           GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
}

TrayDbusMenu::TrayDbusMenu(char const* object_path, std::vector<TrayMenuItem> const& items,
                           MenuChoice on_choice)
    : m_object_path(object_path), m_server(dbusmenu_server_new(object_path)),
      m_root(dbusmenu_menuitem_new()), m_on_choice(std::move(on_choice))
{
    for (auto const& item : items) {
        auto* entry = dbusmenu_menuitem_new();
        dbusmenu_menuitem_property_set(entry, DBUSMENU_MENUITEM_PROP_LABEL, item.label.c_str());
        g_signal_connect(entry, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
                         G_CALLBACK(+[](DbusmenuMenuitem* chosen, guint, gpointer self) {
                             auto& menu = *static_cast<TrayDbusMenu*>(self);
                             menu.m_on_choice(index_of(menu.m_items, chosen));
                         }),
                         this);
        // The root takes its own reference.
        dbusmenu_menuitem_child_append(m_root.get(), entry);
        // The root now holds the entry, so the pointers in m_items stay valid for as long as
        // m_root does.
        g_object_unref(entry);
        m_items.push_back(entry);
    }
    dbusmenu_server_set_root(m_server.get(), m_root.get());
}

TrayDbusMenu::~TrayDbusMenu()
{
    // A probe still in flight captures this in its callback.
    if (m_probe)
        g_cancellable_cancel(m_probe.get());
    for (auto* item : m_items)
        g_signal_handlers_disconnect_by_data(item, this);
}

static constexpr int probe_limit = 100;
// 100 probes 20 ms apart give the roughly two seconds after which ready is called anyway.
static constexpr guint probe_interval_ms = 20;

void TrayDbusMenu::when_exported(GDBusConnection* bus, std::function<void()> ready)
{
    m_bus.reset(G_DBUS_CONNECTION(g_object_ref(bus)));
    m_ready = std::move(ready);
    probe();
}

void TrayDbusMenu::probe()
{
    m_probe.reset(g_cancellable_new());
    // Asks this connection's own unique name for the dbusmenu Version property at the menu's path;
    // a reply means the server has exported the object.
    call_unless_cancelled(m_bus.get(),
                          { g_dbus_connection_get_unique_name(m_bus.get()), m_object_path.c_str(),
                            "org.freedesktop.DBus.Properties", "Get" },
                          g_variant_new("(ss)", "com.canonical.dbusmenu", "Version"), m_probe.get(),
                          [this](bool replied) { probe_answered(replied); });
}

void TrayDbusMenu::probe_answered(bool exported)
{
    m_probe.reset();
    // m_probes counts only failed probes, so ready runs on the first reply or after the 100th
    // failure, exactly once either way.
    if (exported || ++m_probes >= probe_limit) {
        m_ready();
        return;
    }
    m_retry = GlibSource(g_timeout_add(
        probe_interval_ms,
        [](gpointer self) -> gboolean {
            auto& menu = *static_cast<TrayDbusMenu*>(self);
            // Returning G_SOURCE_REMOVE ends the timeout itself, so the stored id is dropped
            // before probe starts the next round.
            menu.m_retry.forget();
            menu.probe();
            return G_SOURCE_REMOVE;
        },
        this));
}

} // namespace platform::internal
