/*
 * Runs a fake status notifier watcher on a private D-Bus connection and GLib main context in a
 * background thread, while the test thread plays the host that calls the registered items. The
 * constructor starts the thread and blocks until serve has tried to claim the watcher name. serve
 * then runs its loop until the destructor quits it, and tears down on that thread. Registrations
 * arrive on the watcher thread through the vtable and are stored under m_mutex, and the test
 * thread reads them through registrations() and items(). The call helpers wait for their replies
 * on the test thread's default context through iterate_until.
 */
#include "tests/support/fake_status_notifier_host.h"

#include "tests/support/iterate_until.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace test {

namespace {

// The introspection data for the registered object; only its first and single interface is used.
// RegisterStatusNotifierHost is acknowledged with no effect, and the item registration goes to
// register_item.
constexpr char const* watcher_xml = R"xml(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)xml";

// The watcher's well-known name, object path and interface, used for the name claim, the
// registered object and the emitted signals; item_interface is what the host calls on items.
constexpr char const* watcher_name = "org.kde.StatusNotifierWatcher";
constexpr char const* watcher_path = "/StatusNotifierWatcher";
constexpr char const* watcher_interface = "org.kde.StatusNotifierWatcher";
constexpr char const* item_interface = "org.kde.StatusNotifierItem";

// The item as the watcher's list and signals name it: its bus name followed by its path.
std::string listed_name(RegisteredItem const& item)
{
    // Example: bus name ":1.42" and path "/StatusNotifierItem" give ":1.42/StatusNotifierItem".
    // register_item also compares this string to drop duplicate listings.
    return item.bus_name + item.object_path;
}

} // namespace

// m_context is a fresh context used only by the watcher thread, so the watcher keeps answering
// while the test thread blocks or iterates its own default context.
FakeStatusNotifierHost::FakeStatusNotifierHost(Answer answer)
    : m_answer(answer), m_context(g_main_context_new()), m_loop(g_main_loop_new(m_context, FALSE))
{
    // The promise lives on this stack frame and serve gets its address. Waiting on the future
    // keeps the promise alive until serve sets it, and makes serve's write of m_owns_name visible
    // before it is read below.
    std::promise<void> ready;
    auto started = ready.get_future();
    m_thread = std::thread([this, &ready] { serve(&ready); });
    started.wait();
    // Without a connection or the name, the test fails here without stopping, and the object is
    // still built with its thread running the loop.
    EXPECT_TRUE(m_owns_name) << "the fake watcher did not get the name " << watcher_name;
}

FakeStatusNotifierHost::~FakeStatusNotifierHost()
{
    // Quitting from this thread stops g_main_loop_run in serve; join waits for serve's teardown,
    // so the loop and context are unreferenced only after nothing uses them.
    g_main_loop_quit(m_loop);
    m_thread.join();
    g_main_loop_unref(m_loop);
    g_main_context_unref(m_context);
}

void FakeStatusNotifierHost::serve(std::promise<void>* ready)
{
    // GDBus dispatches the object's method calls and the name-owning and name-watching callbacks
    // on the thread-default context current when each is set up, so pushing m_context first puts
    // them all on this thread's loop.
    g_main_context_push_thread_default(m_context);
    // A connection of its own: the name leaves the bus with it, apart from this process's
    // shared connection (which an item of this process may use).
    g_autoptr(GError) error = nullptr;
    // A missing address or a failed connection leaves m_bus null. Then no object or name is set
    // up, m_owns_name stays false, and the loop still runs so the destructor can end it.
    g_autofree char* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (address != nullptr)
        m_bus = g_dbus_connection_new_for_address_sync(
            address,
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
    // Zero means "not set up", which the teardown after the loop checks.
    guint object = 0;
    guint name = 0;
    if (m_bus != nullptr) {
        // Static, so it is parsed once per process and shared by every instance.
        static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(watcher_xml, nullptr);
        // Static so it outlives each registration that points at it; the user data passed with it
        // is this instance.
        static GDBusInterfaceVTable const vtable {
            .method_call =
                [](GDBusConnection*, char const* sender, char const*, char const*,
                   char const* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                   gpointer self) {
                    auto& host = *static_cast<FakeStatusNotifierHost*>(self);
                    char const* service = nullptr;
                    // Both methods take one string, so a single "(&s)" unpacking serves both; the
                    // string is borrowed from parameters for this call only.
                    g_variant_get(parameters, "(&s)", &service);
                    if (g_str_equal(method, "RegisterStatusNotifierHost")) {
                        g_dbus_method_invocation_return_value(invocation, nullptr);
                        return;
                    }
                    // The registration is recorded before the answer, so a refused one still shows
                    // in registrations(); with Refuse it never reaches m_items.
                    host.register_item(service, sender);
                    if (host.m_answer == Answer::Refuse)
                        g_dbus_method_invocation_return_dbus_error(
                            invocation, "org.kde.StatusNotifierWatcher.Error.Refused",
                            "refused by the test");
                    else
                        g_dbus_method_invocation_return_value(invocation, nullptr);
                },
            .get_property = [](GDBusConnection*, char const*, char const*, char const*,
                               char const* property, GError**, gpointer self) {
                // Runs on the watcher thread; property reads the items under the lock.
                return static_cast<FakeStatusNotifierHost*>(self)->property(property);
            },
            .set_property = nullptr,
            .padding = {},
        };
        // this is passed as user data, so the instance must outlive the registration, which serve
        // removes before the thread ends.
        object = g_dbus_connection_register_object(m_bus, watcher_path, node->interfaces[0],
                                                   &vtable, this, nullptr, nullptr);
        struct Claim {
            bool answered = false;
            bool owned = false;
        } claim;
        // Ownership is asked without replace or queue flags, so if another connection already
        // holds the name the lost callback answers and m_owns_name stays false.
        name = g_bus_own_name_on_connection(
            m_bus, watcher_name, G_BUS_NAME_OWNER_FLAGS_NONE,
            [](GDBusConnection*, char const*, gpointer data) {
                auto& claim = *static_cast<Claim*>(data);
                // Acquiring sets both flags; losing, below, sets only answered.
                claim.answered = claim.owned = true;
            },
            [](GDBusConnection*, char const*, gpointer data) {
                static_cast<Claim*>(data)->answered = true;
            },
            &claim, nullptr);
        // Blocks on m_context until one of the two callbacks has run, so the constructor learns
        // the outcome before it returns.
        while (!claim.answered)
            g_main_context_iteration(m_context, TRUE);
        m_owns_name = claim.owned;
    }
    ready->set_value();

    // Runs until the destructor quits the loop.
    g_main_loop_run(m_loop);

    // Teardown goes in reverse order of setup: the watches (touched only on this thread), then the
    // name, the object and the connection, all while m_context is still the thread default.
    for (guint watch : m_name_watches)
        g_bus_unwatch_name(watch);
    if (name != 0)
        g_bus_unown_name(name);
    if (object != 0)
        g_dbus_connection_unregister_object(m_bus, object);
    if (m_bus != nullptr) {
        g_dbus_connection_close_sync(m_bus, nullptr, nullptr);
        g_object_unref(m_bus);
    }
    g_main_context_pop_thread_default(m_context);
}

// Example: service ":1.7" from sender ":1.7" gives bus name ":1.7" at "/StatusNotifierItem";
// service "/org/x/Item" from sender ":1.9" gives bus name ":1.9" at "/org/x/Item".
void FakeStatusNotifierHost::register_item(std::string const& service, std::string const& sender)
{
    RegisteredItem item { service, sender, service, "/StatusNotifierItem" };
    if (service.starts_with("/")) {
        item.bus_name = sender;
        item.object_path = service;
    }
    bool listed = false;
    {
        std::lock_guard lock(m_mutex);
        m_registrations.push_back(item);
        // Every call is recorded, but an item is listed only with Accept and a listed name not
        // already in m_items. So a repeated registration shows twice in registrations() but is
        // listed and signalled once.
        if (m_answer == Answer::Accept &&
            std::ranges::none_of(m_items, [&](RegisteredItem const& known) {
                return listed_name(known) == listed_name(item);
            })) {
            m_items.push_back(item);
            listed = true;
        }
    }
    if (listed) {
        // Runs on the watcher thread, outside the lock. GDBus reports a name with no owner as
        // vanished at once, so an item whose bus name has already gone is removed right away.
        m_name_watches.push_back(g_bus_watch_name_on_connection(
            m_bus, item.bus_name.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE, nullptr,
            [](GDBusConnection*, char const* name, gpointer self) {
                static_cast<FakeStatusNotifierHost*>(self)->item_vanished(name);
            },
            this, nullptr));
        // A null destination broadcasts the signal, carrying the same listed name the property
        // reports.
        g_dbus_connection_emit_signal(m_bus, nullptr, watcher_path, watcher_interface,
                                      "StatusNotifierItemRegistered",
                                      g_variant_new("(s)", listed_name(item).c_str()), nullptr);
    }
    // Called for refused and duplicate registrations too, so the waits on registrations() recheck.
    changed();
}

// Removes every listed item at that bus name, such as two paths registered by one sender. A second
// watch on the same name then finds nothing and emits no signal.
void FakeStatusNotifierHost::item_vanished(std::string const& bus_name)
{
    // The items are collected under the lock and the signals are emitted after it is released.
    std::vector<RegisteredItem> gone;
    {
        std::lock_guard lock(m_mutex);
        for (auto const& item : m_items)
            if (item.bus_name == bus_name)
                gone.push_back(item);
        std::erase_if(m_items, [&](RegisteredItem const& item) { return item.bus_name == bus_name; });
    }
    for (auto const& item : gone)
        g_dbus_connection_emit_signal(m_bus, nullptr, watcher_path, watcher_interface,
                                      "StatusNotifierItemUnregistered",
                                      g_variant_new("(s)", listed_name(item).c_str()), nullptr);
    changed();
}

// Any other property name, ProtocolVersion included, yields the int32 0.
GVariant* FakeStatusNotifierHost::property(char const* name) const
{
    if (g_str_equal(name, "RegisteredStatusNotifierItems")) {
        GVariantBuilder names;
        g_variant_builder_init(&names, G_VARIANT_TYPE("as"));
        for (auto const& item : items())
            g_variant_builder_add(&names, "s", listed_name(item).c_str());
        return g_variant_builder_end(&names);
    }
    if (g_str_equal(name, "IsStatusNotifierHostRegistered"))
        return g_variant_new_boolean(TRUE);
    return g_variant_new_int32(0);
}

// Called from the watcher thread; g_main_context_wakeup may be called from any thread and makes a
// blocked iteration of the default context return.
void FakeStatusNotifierHost::changed()
{
    // A wait of the test thread looks again.
    g_main_context_wakeup(g_main_context_default());
}

// Returns a copy taken under the lock, so the caller can iterate without holding m_mutex.
std::vector<RegisteredItem> FakeStatusNotifierHost::registrations() const
{
    std::lock_guard lock(m_mutex);
    return m_registrations;
}

std::vector<RegisteredItem> FakeStatusNotifierHost::items() const
{
    std::lock_guard lock(m_mutex);
    return m_items;
}

bool FakeStatusNotifierHost::wait_for_registrations(std::size_t count,
                                                    std::chrono::milliseconds limit)
{
    // Counts registration calls, refused and duplicate ones included; for example, one item
    // registering twice meets a count of 2.
    bool registered = iterate_until([&] { return registrations().size() >= count; }, limit);
    EXPECT_TRUE(registered) << registrations().size() << " of " << count
                            << " registrations came within " << limit.count() << " ms";
    return registered;
}

std::optional<RegisteredItem> FakeStatusNotifierHost::wait_for_item(std::chrono::milliseconds limit)
{
    std::optional<RegisteredItem> found;
    bool registered = iterate_until(
        [&] {
            auto now = items();
            // found keeps the front of the first non-empty snapshot, which is the oldest listed
            // item still on the bus.
            if (!now.empty())
                found = now.front();
            return found.has_value();
        },
        limit);
    EXPECT_TRUE(registered) << "no status notifier item registered within " << limit.count()
                            << " ms";
    return found;
}

bool FakeStatusNotifierHost::wait_for_no_items(std::chrono::milliseconds limit)
{
    bool empty = iterate_until([&] { return items().empty(); }, limit);
    EXPECT_TRUE(empty) << "a status notifier item is still registered after " << limit.count()
                       << " ms";
    return empty;
}

GVariantPtr FakeStatusNotifierHost::call(std::string const& bus_name,
                                         std::string const& object_path, char const* interface,
                                         char const* method, GVariant* parameters,
                                         std::chrono::milliseconds limit)
{
    // The state the callback writes. It lives on this stack frame, so call must not return before
    // done is set.
    struct Answer {
        bool done = false;
        GVariant* reply = nullptr;
        std::string error;
    } answer;
    // The reply comes on this thread's default context, which an item of this process needs.
    g_dbus_connection_call(
        m_bus, bus_name.c_str(), object_path.c_str(), interface, method, parameters, nullptr,
        G_DBUS_CALL_FLAGS_NO_AUTO_START, int(limit.count()), nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto& answer = *static_cast<Answer*>(data);
            g_autoptr(GError) error = nullptr;
            // The reply is a new reference, or null on error, with the message kept in error.
            answer.reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            if (error)
                answer.error = error->message;
            answer.done = true;
        },
        &answer);
    // The call's own time-out ends it; the margin only keeps a lost reply from hanging the test.
    if (!iterate_until([&] { return answer.done; }, limit + std::chrono::seconds(5))) {
        // The failure does not stop the test.
        ADD_FAILURE() << method << " on " << bus_name << " was not answered";
        // The callback still refers to the answer: let it come before the answer goes.
        iterate_until([&] { return answer.done; }, std::chrono::minutes(1));
    }
    // On error the test fails without stopping and the returned pointer holds null.
    EXPECT_EQ(answer.error, "") << method << " on " << bus_name << object_path;
    // A null reply makes an empty pointer, for which unique_ptr does not call the deleter.
    return GVariantPtr(answer.reply, g_variant_unref);
}

GVariantPtr FakeStatusNotifierHost::call_item(RegisteredItem const& item, char const* method,
                                              GVariant* parameters)
{
    return call(item.bus_name, item.object_path, item_interface, method, parameters);
}

GVariantPtr FakeStatusNotifierHost::item_property(RegisteredItem const& item, char const* name)
{
    // Properties.Get returns the value boxed as "(v)".
    auto reply = call(item.bus_name, item.object_path, "org.freedesktop.DBus.Properties", "Get",
                      g_variant_new("(ss)", item_interface, name));
    if (!reply)
        return GVariantPtr(nullptr, g_variant_unref);
    GVariant* boxed = nullptr;
    // The "(v)" unpacking gives a new reference to the inner value, which the returned pointer
    // owns.
    g_variant_get(reply.get(), "(v)", &boxed);
    return GVariantPtr(boxed, g_variant_unref);
}

bool FakeStatusNotifierHost::activate(RegisteredItem const& item, int x, int y)
{
    // True when Activate returned without a D-Bus error.
    return call_item(item, "Activate", g_variant_new("(ii)", x, y)) != nullptr;
}

std::optional<std::string> FakeStatusNotifierHost::menu_path(RegisteredItem const& item)
{
    auto path = item_property(item, "Menu");
    // A missing reply or a value of another type than an object path counts as no menu.
    if (!path || !g_variant_is_of_type(path.get(), G_VARIANT_TYPE_OBJECT_PATH)) {
        ADD_FAILURE() << "the item has no Menu path";
        return std::nullopt;
    }
    return g_variant_get_string(path.get(), nullptr);
}

std::optional<std::vector<MenuEntry>> FakeStatusNotifierHost::menu(RegisteredItem const& item)
{
    auto path = menu_path(item);
    if (!path)
        return std::nullopt;
    // Asks GetLayout for parent id 0 and depth -1 with an empty property list. Only the root's
    // direct children are read below.
    auto reply = call(item.bus_name, *path,
                      "com.canonical.dbusmenu", "GetLayout",
                      g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
    if (!reply)
        return std::nullopt;
    guint revision = 0;
    g_autoptr(GVariant) layout = nullptr;
    // The reply is the revision and the root as (id, properties, children). Child 2 is an array of
    // variants, each boxing that same shape.
    g_variant_get(reply.get(), "(u@(ia{sv}av))", &revision, &layout);
    g_autoptr(GVariant) children = g_variant_get_child_value(layout, 2);
    std::vector<MenuEntry> entries;
    for (gsize i = 0; i < g_variant_n_children(children); ++i) {
        g_autoptr(GVariant) boxed = g_variant_get_child_value(children, i);
        g_autoptr(GVariant) child = g_variant_get_variant(boxed);
        g_autoptr(GVariant) properties = g_variant_get_child_value(child, 1);
        MenuEntry entry;
        g_variant_get_child(child, 0, "i", &entry.id);
        char const* text = nullptr;
        if (g_variant_lookup(properties, "label", "&s", &text))
            entry.label = text;
        if (g_variant_lookup(properties, "type", "&s", &text))
            entry.type = text;
        // A missing "enabled" or "visible" keeps the MenuEntry default of true, and a missing
        // label or type stays empty; flag is reused for both lookups.
        gboolean flag = TRUE;
        if (g_variant_lookup(properties, "enabled", "b", &flag))
            entry.enabled = flag;
        if (g_variant_lookup(properties, "visible", "b", &flag))
            entry.visible = flag;
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool FakeStatusNotifierHost::click_menu_entry(RegisteredItem const& item, int id)
{
    auto path = menu_path(item);
    if (!path)
        return false;
    // The monotonic clock in milliseconds, truncated to 32 bits; for example, 5,000,000,000 µs
    // gives 5,000,000.
    auto timestamp = guint32(g_get_monotonic_time() / 1000);
    return call(item.bus_name, *path, "com.canonical.dbusmenu", "Event",
                g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), timestamp)) !=
           nullptr;
}

bool FakeStatusNotifierHost::click_menu_entry(RegisteredItem const& item, std::string_view label)
{
    auto entries = menu(item);
    if (!entries)
        return false;
    // The first entry whose label matches exactly; with duplicate labels the earlier one is
    // clicked, by its id, through a second menu_path lookup.
    auto entry = std::ranges::find(*entries, label, &MenuEntry::label);
    if (entry == entries->end()) {
        ADD_FAILURE() << "the menu has no entry \"" << label << "\"";
        return false;
    }
    return click_menu_entry(item, entry->id);
}

} // namespace test
