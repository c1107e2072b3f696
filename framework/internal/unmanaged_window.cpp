#include "framework/internal/unmanaged_window.h"

#include "base/release_with.h"

#include <gdk/gdkx.h>

namespace framework::internal {

// The grab alone would bring the keys to the window; the focus makes it the active window, for
// the toolkit and its page. The grab lets no manager or other program take the keys away, yet
// the program's own windows get theirs when they have the focus (a dialog the manager focused).
// The server ends the grab when the window hides.
static void take_keyboard(GtkWidget* window)
{
    auto* gdk_window = gtk_widget_get_window(window);
    auto* display = gdk_window_get_display(gdk_window);
    gdk_x11_display_error_trap_push(display);
    XSetInputFocus(GDK_WINDOW_XDISPLAY(gdk_window), GDK_WINDOW_XID(gdk_window), RevertToParent,
                   gdk_x11_get_server_time(gdk_window));
    gdk_x11_display_error_trap_pop_ignored(display);
    gdk_seat_grab(gdk_display_get_default_seat(display), gdk_window, GDK_SEAT_CAPABILITY_KEYBOARD,
                  TRUE, nullptr, nullptr, nullptr, nullptr);
}

void present_unmanaged(GtkWidget* window)
{
    gtk_widget_show(window);
    gdk_window_raise(gtk_widget_get_window(window));
    take_keyboard(window);
}

// The program's modal window (a file dialog) that holds the toolkit's grab over this one, if any.
static GtkWidget* modal_window_over(GtkWidget* window)
{
    auto* grab = gtk_window_group_get_current_grab(gtk_window_get_group(GTK_WINDOW(window)));
    if (grab == nullptr)
        return nullptr;
    auto* modal = gtk_widget_get_toplevel(grab);
    return modal != window && gtk_widget_is_toplevel(modal) ? modal : nullptr;
}

// The root's child that holds a window: its manager's frame, or the window itself.
static ::Window frame_of(Display* display, ::Window window)
{
    for (;;) {
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count))
            return window;
        if (children != nullptr)
            XFree(children);
        if (parent == root || parent == 0)
            return window;
        window = parent;
    }
}

// A manager stacks a new window that it manages beneath the windows that it does not, and some
// (Metacity) raise one that is clicked only as high as their other windows: the window goes right
// under the modal window's frame, and leaves the frame's place uncovered, for drawing and input,
// wherever the manager stacks it later.
static void uncover(GtkWidget* window, GtkWidget* modal)
{
    if (!gtk_widget_get_mapped(modal) || !gtk_widget_get_mapped(window))
        return;
    auto* gdk_window = gtk_widget_get_window(window);
    auto* display = GDK_WINDOW_XDISPLAY(gdk_window);
    gdk_x11_display_error_trap_push(gdk_window_get_display(gdk_window));
    XWindowChanges changes {};
    changes.sibling = frame_of(display, GDK_WINDOW_XID(gtk_widget_get_window(modal)));
    changes.stack_mode = Below;
    XConfigureWindow(display, GDK_WINDOW_XID(gdk_window), CWSibling | CWStackMode, &changes);
    gdk_x11_display_error_trap_pop_ignored(gdk_window_get_display(gdk_window));

    GdkRectangle frame;
    gdk_window_get_frame_extents(gtk_widget_get_window(modal), &frame);
    int x = 0, y = 0;
    gdk_window_get_origin(gdk_window, &x, &y);
    cairo_rectangle_int_t whole { 0, 0, gtk_widget_get_allocated_width(window),
                                  gtk_widget_get_allocated_height(window) };
    cairo_rectangle_int_t hole { frame.x - x, frame.y - y, frame.width, frame.height };
    OwnedBy<cairo_region_t, cairo_region_destroy> region(cairo_region_create_rectangle(&whole));
    cairo_region_subtract_rectangle(region.get(), &hole);
    gtk_widget_shape_combine_region(window, region.get());
    gtk_widget_input_shape_combine_region(window, region.get());
}

static gboolean on_modal_change(GtkWidget* modal, GdkEvent*, gpointer window)
{
    uncover(static_cast<GtkWidget*>(window), modal);
    return FALSE;
}

static gboolean on_map(GtkWidget* window, GdkEvent*, gpointer)
{
    take_keyboard(window);
    return FALSE;
}

// A modal window of the program opens over this one, and moves: this one keeps it uncovered.
// Once it has closed (its pop-ups took the keyboard's grab meanwhile, and the manager gave the
// focus to another window), this one is whole again and comes back to the top with the keys.
static void on_grab_notify(GtkWidget* window, gboolean was_grabbed, gpointer)
{
    if (!gtk_widget_get_mapped(window))
        return;
    if (was_grabbed) {
        gtk_widget_shape_combine_region(window, nullptr);
        gtk_widget_input_shape_combine_region(window, nullptr);
        present_unmanaged(window);
        return;
    }
    auto* modal = modal_window_over(window);
    if (modal == nullptr)
        return;
    g_signal_handlers_disconnect_by_data(modal, window);
    g_signal_connect(modal, "map-event", G_CALLBACK(on_modal_change), window);
    g_signal_connect(modal, "configure-event", G_CALLBACK(on_modal_change), window);
    uncover(window, modal);
}

void make_unmanaged(GtkWidget* window)
{
    // Before it is ever shown: a manager takes in the windows that it finds shown when it starts.
    gdk_window_set_override_redirect(gtk_widget_get_window(window), TRUE);
    g_signal_connect(window, "map-event", G_CALLBACK(on_map), nullptr);
    g_signal_connect(window, "grab-notify", G_CALLBACK(on_grab_notify), nullptr);
}

} // namespace framework::internal
