/*
 * Shows the tray as a GTK 3 status icon and routes its button releases: the primary button calls
 * the click callback, the secondary opens the shared popup menu at the event. The menu is held by
 * reference and must outlive the icon.
 */
#include "platform/internal/tray_status_icon.h"

namespace platform::internal {

// GtkStatusIcon is deprecated, yet it is the XEmbed tray client that GTK 3 has.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

TrayStatusIcon::TrayStatusIcon(GdkPixbuf* icon, TrayPopupMenu& menu,
                               std::function<void()> on_primary_click)
    : m_icon(gtk_status_icon_new_from_pixbuf(icon)), m_menu(menu),
      m_on_primary_click(std::move(on_primary_click))
{
    g_signal_connect(
        m_icon.get(), "button-release-event",
        G_CALLBACK(+[](GtkStatusIcon*, GdkEventButton* event, gpointer self) -> gboolean {
            // Returning true stops GTK from handing the release to other handlers.
            return static_cast<TrayStatusIcon*>(self)->on_release(*event);
        }),
        this);
}

TrayStatusIcon::~TrayStatusIcon()
{
    g_signal_handlers_disconnect_by_data(m_icon.get(), this);
    // Hiding takes the icon out of the tray at once, whoever else still holds a reference to it.
    gtk_status_icon_set_visible(m_icon.get(), FALSE);
}

G_GNUC_END_IGNORE_DEPRECATIONS

bool TrayStatusIcon::on_release(GdkEventButton const& event)
{
    if (event.button == GDK_BUTTON_PRIMARY) {
        m_on_primary_click();
        return true;
    }
    if (event.button == GDK_BUTTON_SECONDARY) {
        // The button event is passed as the GdkEvent union, whose members all begin with the event
        // type.
        m_menu.popup(reinterpret_cast<GdkEvent const*>(&event));
        return true;
    }
    return false;
}

} // namespace platform::internal
