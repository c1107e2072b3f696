#pragma once

#include "platform/internal/gobject_ptr.h"
#include "platform/internal/owned_id.h"
#include "platform/tray.h"

#include <gtk/gtk.h>
#include <libdbusmenu-glib/server.h>

#include <functional>
#include <string>
#include <vector>

namespace platform::internal {

// Called with the position of the chosen item in the menu.
using MenuChoice = std::function<void(std::size_t index)>;

// The tray's menu as a GTK popup, for the status icon and for hosts that ask the item to show
// its own menu.
class TrayPopupMenu {
  public:
    TrayPopupMenu(std::vector<TrayMenuItem> const& items, MenuChoice on_choice);
    ~TrayPopupMenu();
    TrayPopupMenu(TrayPopupMenu const&) = delete;
    TrayPopupMenu& operator=(TrayPopupMenu const&) = delete;

    // Opens at the pointer of the button event that asked for it.
    void popup(GdkEvent const* trigger);
    // Opens at a point of the screen, for a request that came without an event.
    void popup_at(int x, int y);

  private:
    GObjectPtr<GtkWidget> m_menu;
    std::vector<GtkWidget*> m_items;
    MenuChoice m_on_choice;
};

// The tray's menu exported over dbusmenu on the session bus, for StatusNotifier hosts.
class TrayDbusMenu {
  public:
    TrayDbusMenu(char const* object_path, std::vector<TrayMenuItem> const& items,
                 MenuChoice on_choice);
    ~TrayDbusMenu();
    TrayDbusMenu(TrayDbusMenu const&) = delete;
    TrayDbusMenu& operator=(TrayDbusMenu const&) = delete;

    // Calls ready once the menu answers on the bus, or after about two seconds in any case:
    // the server exports it only when a bus lookup of its own has finished, which can come
    // after a host would already ask for the menu.
    void when_exported(GDBusConnection* bus, std::function<void()> ready);

  private:
    void probe();
    void probe_answered(bool exported);

    std::string m_object_path;
    GObjectPtr<GDBusConnection> m_bus;
    std::function<void()> m_ready;
    GObjectPtr<GCancellable> m_probe;
    GlibSource m_retry;
    int m_probes = 0;
    GObjectPtr<DbusmenuServer> m_server;
    GObjectPtr<DbusmenuMenuitem> m_root;
    std::vector<DbusmenuMenuitem*> m_items;
    MenuChoice m_on_choice;
};

} // namespace platform::internal
