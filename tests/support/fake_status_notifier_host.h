#pragma once

#include <gio/gio.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace test {

using GVariantPtr = std::unique_ptr<GVariant, decltype(&g_variant_unref)>;

// An item that registered with the fake watcher.
struct RegisteredItem {
    std::string service;     // as given to RegisterStatusNotifierItem: a bus name or a path
    std::string sender;      // the unique name of the connection that registered it
    std::string bus_name;    // where the item is: the service, or the sender for a path
    std::string object_path; // the service when it is a path, else "/StatusNotifierItem"
};

// One entry of a dbusmenu layout's top level.
struct MenuEntry {
    int id = 0;
    std::string label;
    std::string type; // "" for a plain item, "separator"
    bool enabled = true;
    bool visible = true;
};

// Stands in for the desktop's notification area on the session bus: a StatusNotifierWatcher
// (org.kde.StatusNotifierWatcher at /StatusNotifierWatcher, with a host registered) that
// records the items registering with it and forgets those that leave the bus, and a host that
// acts on items as a desktop does: Activate, the menu's layout, clicks on menu entries.
//
// The watcher serves on a connection and a thread of its own, so an item in another process or
// in this one is answered while the test waits. The waits and calls below run the default main
// context of the calling thread (an item of this process is served there) and are bounded; on
// time-out or a D-Bus error they fail the test with what went wrong.
class FakeStatusNotifierHost {
  public:
    enum class Answer { Accept, Refuse };

    // Owns the watcher's name before it returns. With Refuse, every registration is answered
    // with a D-Bus error (and still recorded).
    explicit FakeStatusNotifierHost(Answer answer = Answer::Accept);
    // Leaves the bus: the watcher's name goes with it.
    ~FakeStatusNotifierHost();
    FakeStatusNotifierHost(FakeStatusNotifierHost const&) = delete;
    FakeStatusNotifierHost& operator=(FakeStatusNotifierHost const&) = delete;

    // Every registration call so far, in order, refused ones included.
    std::vector<RegisteredItem> registrations() const;
    // The accepted items that are still on the bus.
    std::vector<RegisteredItem> items() const;

    bool wait_for_registrations(std::size_t count,
                                std::chrono::milliseconds limit = std::chrono::seconds(30));
    // The first item on the bus, once there is one.
    std::optional<RegisteredItem>
    wait_for_item(std::chrono::milliseconds limit = std::chrono::seconds(30));
    // Until no item is left on the bus.
    bool wait_for_no_items(std::chrono::milliseconds limit = std::chrono::seconds(30));

    // Calls a method; the reply, or null.
    GVariantPtr call(std::string const& bus_name, std::string const& object_path,
                     char const* interface, char const* method, GVariant* parameters,
                     std::chrono::milliseconds limit = std::chrono::seconds(10));
    // A method of the item's org.kde.StatusNotifierItem interface.
    GVariantPtr call_item(RegisteredItem const& item, char const* method, GVariant* parameters);
    // A property of that interface, or null.
    GVariantPtr item_property(RegisteredItem const& item, char const* name);

    // The left click: Activate(x, y).
    bool activate(RegisteredItem const& item, int x = 0, int y = 0);
    // The top level of the item's menu (GetLayout on its Menu path), or none.
    std::optional<std::vector<MenuEntry>> menu(RegisteredItem const& item);
    // Sends the entry's "clicked" event, as a host does when the user chooses it.
    bool click_menu_entry(RegisteredItem const& item, int id);
    // The same for the entry with this label; fails the test when there is none.
    bool click_menu_entry(RegisteredItem const& item, std::string_view label);

  private:
    void serve(std::promise<void>* ready);
    void register_item(std::string const& service, std::string const& sender);
    void item_vanished(std::string const& bus_name);
    GVariant* property(char const* name) const;
    std::optional<std::string> menu_path(RegisteredItem const& item);
    void changed();

    Answer m_answer;
    GMainContext* m_context = nullptr;
    GMainLoop* m_loop = nullptr;
    GDBusConnection* m_bus = nullptr;
    bool m_owns_name = false;
    std::thread m_thread;

    mutable std::mutex m_mutex;
    std::vector<RegisteredItem> m_registrations;
    std::vector<RegisteredItem> m_items;
    std::vector<guint> m_name_watches; // watcher thread only
};

} // namespace test
