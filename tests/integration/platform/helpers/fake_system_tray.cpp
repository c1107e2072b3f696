// A stand-in XEmbed system tray for the tray tests, run as a process of its own as a desktop's
// tray would be (an icon docked into a socket of its own process gets its input differently).
// It prints "ready" once it owns the tray selection, then "icon X Y" (the middle of the docked
// icon) once an icon has docked and shows, and runs until it is killed.
#include "tests/support/iterate_until.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <utility>

namespace {

constexpr auto wait_limit = std::chrono::seconds(10);

// A minimal XEmbed system tray on screen 0: it owns the tray selection, announces itself and
// embeds whichever icon asks to dock into a socket of its 48 × 48 window at (100, 100).
class FakeSystemTray {
  public:
    FakeSystemTray() : m_window(gtk_window_new(GTK_WINDOW_TOPLEVEL)), m_socket(gtk_socket_new())
    {
        gtk_window_move(GTK_WINDOW(m_window), 100, 100);
        gtk_window_set_default_size(GTK_WINDOW(m_window), 48, 48);
        gtk_container_add(GTK_CONTAINER(m_window), m_socket);
        gtk_widget_show_all(m_window);

        auto* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
        auto* window = gtk_widget_get_window(m_window);
        auto owner = GDK_WINDOW_XID(window);
        auto root = DefaultRootWindow(display);
        m_opcode = XInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", False);
        auto selection = XInternAtom(display, "_NET_SYSTEM_TRAY_S0", False);
        long horizontal = 0;
        XChangeProperty(display, owner, XInternAtom(display, "_NET_SYSTEM_TRAY_ORIENTATION", False),
                        XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&horizontal), 1);
        XSetSelectionOwner(display, selection, owner, CurrentTime);

        XEvent announce {};
        announce.xclient.type = ClientMessage;
        announce.xclient.window = root;
        announce.xclient.message_type = XInternAtom(display, "MANAGER", False);
        announce.xclient.format = 32;
        announce.xclient.data.l[0] = CurrentTime;
        announce.xclient.data.l[1] = static_cast<long>(selection);
        announce.xclient.data.l[2] = static_cast<long>(owner);
        XSendEvent(display, root, False, StructureNotifyMask, &announce);
        XSync(display, False);

        gdk_window_add_filter(window, &FakeSystemTray::filter, this);
    }
    ~FakeSystemTray()
    {
        gdk_window_remove_filter(gtk_widget_get_window(m_window), &FakeSystemTray::filter, this);
        gtk_widget_destroy(m_window);
    }
    FakeSystemTray(FakeSystemTray const&) = delete;
    FakeSystemTray& operator=(FakeSystemTray const&) = delete;

    // Waits until an icon is docked and shown; false when none came.
    bool wait_for_icon()
    {
        return test::iterate_until(
            [&] {
                auto* plug = gtk_socket_get_plug_window(GTK_SOCKET(m_socket));
                return plug != nullptr && gdk_window_is_viewable(plug);
            },
            wait_limit);
    }

    // The middle of the docked icon, in screen coordinates.
    std::pair<int, int> icon_centre() const
    {
        int x = 0, y = 0;
        gdk_window_get_origin(gtk_widget_get_window(m_socket), &x, &y);
        GtkAllocation allocation;
        gtk_widget_get_allocation(m_socket, &allocation);
        return { x + allocation.x + allocation.width / 2,
                 y + allocation.y + allocation.height / 2 };
    }

  private:
    static GdkFilterReturn filter(GdkXEvent* native, GdkEvent*, gpointer self)
    {
        auto const& event = *static_cast<XEvent*>(native);
        auto& tray = *static_cast<FakeSystemTray*>(self);
        constexpr long request_dock = 0;
        if (event.type != ClientMessage || event.xclient.message_type != tray.m_opcode ||
            event.xclient.data.l[1] != request_dock)
            return GDK_FILTER_CONTINUE;
        gtk_socket_add_id(GTK_SOCKET(tray.m_socket), static_cast<Window>(event.xclient.data.l[2]));
        return GDK_FILTER_REMOVE;
    }

    GtkWidget* m_window;
    GtkWidget* m_socket;
    Atom m_opcode = 0;
};

} // namespace

int main()
{
    if (!gtk_init_check(nullptr, nullptr))
        return 1;
    FakeSystemTray tray;
    std::printf("ready\n");
    std::fflush(stdout);
    if (!tray.wait_for_icon())
        return 2;
    auto [x, y] = tray.icon_centre();
    std::printf("icon %d %d\n", x, y);
    std::fflush(stdout);
    for (;;)
        g_main_context_iteration(nullptr, TRUE);
}
