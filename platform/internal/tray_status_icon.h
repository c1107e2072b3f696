#pragma once

#include "platform/internal/gobject_ptr.h"
#include "platform/internal/tray_menus.h"

#include <gtk/gtk.h>

#include <functional>

namespace platform::internal {

// The fallback for desktops without a StatusNotifierWatcher: an XEmbed status icon. The primary
// click counts on the left button's release (its activate signal fires on the press), and the
// menu opens on the right button's release.
class TrayStatusIcon {
  public:
    TrayStatusIcon(GdkPixbuf* icon, TrayPopupMenu& menu, std::function<void()> on_primary_click);
    ~TrayStatusIcon();
    TrayStatusIcon(TrayStatusIcon const&) = delete;
    TrayStatusIcon& operator=(TrayStatusIcon const&) = delete;

  private:
    bool on_release(GdkEventButton const& event);

    GObjectPtr<GtkStatusIcon> m_icon;
    TrayPopupMenu& m_menu;
    std::function<void()> m_on_primary_click;
};

} // namespace platform::internal
