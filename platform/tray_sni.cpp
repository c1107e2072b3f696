/*
 * Puts the tray icon on the desktop through D-Bus when it can, and as an XEmbed status icon
 * otherwise. Tray::create checks the image and builds a SniTray. Its start() connects to the
 * session bus, exports the item object and its dbusmenu, owns a unique bus name and watches the
 * watcher's name. The answers for the name, the watcher and the menu export arrive later as GLib
 * callbacks on the UI thread. Each one ends in update_registration, which asks the watcher to
 * register the item, waits, or falls back to the status icon; menu choices from either host end in
 * choose().
 */
#include "platform/tray.h"

#include "base/verify.h"
#include "platform/internal/dbus_call.h"
#include "platform/internal/gobject_ptr.h"
#include "platform/internal/owned_id.h"
#include "platform/internal/owner_thread.h"
#include "platform/internal/tray_icon_image.h"
#include "platform/internal/tray_menus.h"
#include "platform/internal/tray_status_icon.h"

#include <gio/gio.h>
#include <unistd.h>

#include <atomic>
#include <optional>

namespace platform {

using namespace internal;

namespace {

constexpr char const* item_path = "/StatusNotifierItem";
constexpr char const* menu_path = "/MenuBar";
// This is both the watcher's bus name and its interface name, so the registration call passes it
// twice.
constexpr char const* watcher_name = "org.kde.StatusNotifierWatcher";
constexpr char const* watcher_path = "/StatusNotifierWatcher";

// Introspection data for the item, parsed once in export_item. SecondaryActivate and Scroll are
// declared so that hosts may call them; they get a reply but do nothing.
constexpr char const* item_xml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <method name="Activate"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
    <method name="SecondaryActivate">
      <arg type="i" direction="in"/><arg type="i" direction="in"/>
    </method>
    <method name="ContextMenu"><arg type="i" direction="in"/><arg type="i" direction="in"/></method>
    <method name="Scroll"><arg type="i" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
</node>)xml";

// Keeps bus names unique when one process creates several trays. Because of the pre-increment, the
// first item of process 4242 is named org.kde.StatusNotifierItem-4242-1.
std::atomic<unsigned> s_next_item_number = 0;

using GVariantPtr = OwnedBy<GVariant, g_variant_unref>;

// Turns each pixmap from tray_pixmaps into an (iiay) entry. The builder's result is floating, so
// ref_sink gives the pointer its own reference, and property() hands out further references to
// this same value.
GVariantPtr pixmaps_variant(TrayImage const& image)
{
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
    for (auto const& pixmap : tray_pixmaps(image)) {
        auto* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, pixmap.argb.data(),
                                                pixmap.argb.size(), 1);
        g_variant_builder_add(&builder, "(ii@ay)", pixmap.width, pixmap.height, bytes);
    }
    return GVariantPtr(g_variant_ref_sink(g_variant_builder_end(&builder)));
}

// An object exported on a connection, unexported at the end.
class ExportedObject {
  public:
    ExportedObject(GDBusConnection* connection, guint id)
        : m_connection(G_DBUS_CONNECTION(g_object_ref(connection))), m_id(id)
    {
    }
    ~ExportedObject()
    {
        if (m_connection)
            g_dbus_connection_unregister_object(m_connection.get(), m_id);
    }
    ExportedObject(ExportedObject const&) = delete;
    ExportedObject& operator=(ExportedObject const&) = delete;

  private:
    GObjectPtr<GDBusConnection> m_connection;
    guint m_id = 0;
};

class SniTray final : public Tray {
  public:
    // Members are initialised in declaration order, so m_items already holds the moved items when
    // m_popup is built from it. options.icon is not moved, so it feeds both the pixbuf and the
    // D-Bus pixmaps.
    explicit SniTray(TrayOptions options)
        : m_id(std::move(options.id)), m_items(std::move(options.items)),
          m_on_menu_item(std::move(options.on_menu_item)),
          m_on_primary_click(std::move(options.on_primary_click)),
          m_pixbuf(tray_pixbuf(options.icon)), m_pixmaps(pixmaps_variant(options.icon)),
          m_popup(m_items, [this](std::size_t index) { choose(index); })
    {
    }

    // Cancels a RegisterStatusNotifierItem call that is still in flight. Its callback captures
    // this, and call_unless_cancelled was given this same cancellable.
    ~SniTray() override
    {
        if (m_pending)
            g_cancellable_cancel(m_pending.get());
    }

    // Without a session bus this ends with the status icon and an empty m_bus, and flush() then
    // does nothing. Otherwise the item object is exported before anything can lead to
    // registration, and update_registration waits for the menu export, the name and the watcher.
    Result<> start()
    {
        g_autoptr(GError) error = nullptr;
        m_bus.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
        if (!m_bus) {
            // Without a session bus no watcher can exist.
            show_status_icon();
            return {};
        }
        TRY(export_item());
        m_dbus_menu = std::make_unique<TrayDbusMenu>(menu_path, m_items,
                                                     [this](std::size_t index) { choose(index); });
        m_dbus_menu->when_exported(m_bus.get(), [this] {
            m_menu_exported = true;
            update_registration();
        });

        m_bus_name = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" +
                     std::to_string(++s_next_item_number);
        // DO_NOT_QUEUE makes a name that is already taken report as lost at once instead of
        // waiting in line. That reads as Known::No and shows the status icon.
        m_owned_name = OwnedName(g_bus_own_name_on_connection(
            m_bus.get(), m_bus_name.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
            [](GDBusConnection*, char const*, gpointer self) {
                static_cast<SniTray*>(self)->set_name(Known::Yes);
            },
            [](GDBusConnection*, char const*, gpointer self) {
                static_cast<SniTray*>(self)->set_name(Known::No);
            },
            this, nullptr));
        // GIO reports the watcher as appeared or vanished soon after this call and again on each
        // change, so a watcher that starts later brings a new registration.
        m_watched_watcher = WatchedName(g_bus_watch_name_on_connection(
            m_bus.get(), watcher_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
            [](GDBusConnection*, char const*, char const*, gpointer self) {
                static_cast<SniTray*>(self)->set_watcher(Known::Yes);
            },
            [](GDBusConnection*, char const*, gpointer self) {
                static_cast<SniTray*>(self)->set_watcher(Known::No);
            },
            this, nullptr));
        return {};
    }

    // After a watcher comes back, the status icon stays while the new registration is pending, so
    // this reports StatusIcon until the watcher accepts.
    TrayHost host() const override
    {
        VERIFY(m_owner.is_current());
        if (m_status_icon)
            return TrayHost::StatusIcon;
        return m_registered ? TrayHost::StatusNotifier : TrayHost::Undecided;
    }

    void flush() override
    {
        VERIFY(m_owner.is_current());
        if (m_bus)
            g_dbus_connection_flush_sync(m_bus.get(), nullptr, nullptr);
    }

  private:
    enum class Known { NotYet, Yes, No };
    using OwnedName = OwnedId<g_bus_unown_name>;
    using WatchedName = OwnedId<g_bus_unwatch_name>;

    Result<> export_item()
    {
        // Parsed once and shared by every SniTray; node->interfaces[0] is the single interface in
        // item_xml.
        static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(item_xml, nullptr);
        VERIFY(node != nullptr);
        static GDBusInterfaceVTable const vtable {
            .method_call =
                [](GDBusConnection*, char const*, char const*, char const*, char const* method,
                   GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
                    // Answer first: the callback may end the program.
                    g_dbus_method_invocation_return_value(invocation, nullptr);
                    // Only Activate and ContextMenu lead anywhere; every call has already had its
                    // empty reply.
                    static_cast<SniTray*>(self)->on_method(method, parameters);
                },
            .get_property = [](GDBusConnection*, char const*, char const*, char const*,
                               char const* property, GError**, gpointer self) -> GVariant* {
                return static_cast<SniTray*>(self)->property(property);
            },
            .set_property = nullptr,
            .padding = {},
        };
        g_autoptr(GError) error = nullptr;
        auto id = g_dbus_connection_register_object(m_bus.get(), item_path, node->interfaces[0],
                                                    &vtable, this, nullptr, &error);
        // error is set whenever registration returns 0, and its message becomes the failure that
        // create() returns.
        if (id == 0)
            return fail(error->message);
        m_item_object.emplace(m_bus.get(), id);
        return {};
    }

    GVariant* property(std::string_view name) const
    {
        // Only the six names declared in item_xml are expected here.
        if (name == "Category")
            return g_variant_new_string("ApplicationStatus");
        if (name == "Id")
            return g_variant_new_string(m_id.c_str());
        if (name == "Status")
            return g_variant_new_string("Active");
        if (name == "IconPixmap")
            return g_variant_ref(m_pixmaps.get());
        if (name == "Menu")
            return g_variant_new_object_path(menu_path);
        if (name == "ItemIsMenu")
            return g_variant_new_boolean(FALSE);
        VERIFY_NOT_REACHED();
    }

    void on_method(std::string_view method, GVariant* parameters)
    {
        if (method == "Activate") {
            m_on_primary_click();
        } else if (method == "ContextMenu") {
            gint32 x = 0, y = 0;
            g_variant_get(parameters, "(ii)", &x, &y);
            // The host's coordinates place the same popup menu that the status icon shows.
            m_popup.popup_at(x, y);
        }
    }

    void choose(std::size_t index)
    {
        // Indices come from m_popup and m_dbus_menu, and both were built from m_items.
        VERIFY(index < m_items.size());
        m_on_menu_item(m_items[index].id);
    }

    void set_name(Known owned)
    {
        m_name_owned = owned;
        update_registration();
    }

    void set_watcher(Known present)
    {
        m_watcher_present = present;
        update_registration();
    }

    // Registers whenever a watcher is there and the name is ours. The status icon comes only
    // once it is known that no registration can be made (or one was refused), so that a desktop
    // with a watcher never sees it flash.
    void update_registration()
    {
        // An earlier call's answer would describe a state that no longer holds, so that call is
        // cancelled before deciding again.
        if (m_pending) {
            g_cancellable_cancel(m_pending.get());
            m_pending.reset();
        }
        m_registered = false;
        // A definite No from either side shows the status icon. For example, when the watcher
        // vanishes the icon appears; when the watcher returns, a new call goes out and the icon
        // stays until the answer accepts.
        if (m_watcher_present == Known::No || m_name_owned == Known::No) {
            show_status_icon();
            return;
        }
        // A host asks for the menu as soon as the item registers.
        if (m_watcher_present == Known::NotYet || m_name_owned == Known::NotYet || !m_menu_exported)
            return;
        // m_pending is non-null exactly while a registration call is outstanding.
        m_pending.reset(g_cancellable_new());
        call_unless_cancelled(
            m_bus.get(), { watcher_name, watcher_path, watcher_name, "RegisterStatusNotifierItem" },
            g_variant_new("(s)", m_bus_name.c_str()), m_pending.get(),
            [this](bool accepted) { registration_answered(accepted); });
    }

    // A refusal counts like a missing watcher, and acceptance removes any status icon shown
    // earlier.
    void registration_answered(bool accepted)
    {
        m_pending.reset();
        m_registered = accepted;
        if (accepted)
            m_status_icon.reset();
        else
            show_status_icon();
    }

    void show_status_icon()
    {
        // Created at most once, so repeated fallbacks keep the same icon.
        if (!m_status_icon)
            m_status_icon = std::make_unique<TrayStatusIcon>(m_pixbuf.get(), m_popup,
                                                             [this] { m_on_primary_click(); });
    }

    // Records the creating thread; host() and flush() verify that they run on it.
    OwnerThread m_owner;
    std::string m_id;
    std::vector<TrayMenuItem> m_items;
    std::move_only_function<void(std::string_view)> m_on_menu_item;
    std::move_only_function<void()> m_on_primary_click;
    GObjectPtr<GdkPixbuf> m_pixbuf;
    GVariantPtr m_pixmaps;
    TrayPopupMenu m_popup;
    // Declared after m_popup, so it is destroyed before the menu it was built with.
    std::unique_ptr<TrayStatusIcon> m_status_icon;

    // Empty when no session bus was found, and every D-Bus member below then stays empty too.
    GObjectPtr<GDBusConnection> m_bus;
    std::optional<ExportedObject> m_item_object;
    std::unique_ptr<TrayDbusMenu> m_dbus_menu;
    std::string m_bus_name;
    OwnedName m_owned_name;
    WatchedName m_watched_watcher;
    GObjectPtr<GCancellable> m_pending;
    Known m_name_owned = Known::NotYet;
    Known m_watcher_present = Known::NotYet;
    bool m_menu_exported = false;
    bool m_registered = false;
};

} // namespace

Result<std::unique_ptr<Tray>> Tray::create(TrayOptions options)
{
    if (!is_well_formed(options.icon))
        return fail("Tray icon image does not match its size");
    auto tray = std::make_unique<SniTray>(std::move(options));
    TRY(tray->start());
    return std::unique_ptr<Tray>(std::move(tray));
}

} // namespace platform
