#include "framework/internal/window_gtk.h"

#include "framework/internal/bulk_strings.h"
#include "framework/internal/page_message.h"
#include "framework/internal/page_server.h"
#include "framework/internal/rounded_shape.h"
#include "framework/internal/unmanaged_window.h"
#include "framework/ui_thread.h"

#include "base/verify.h"

#include <cairo-xlib.h>
#include <gdk/gdkx.h>
#include <gio/gunixfdlist.h>

#include <cmath>
#include <optional>

namespace framework::internal {

// The name under which the page API posts its calls.
static constexpr char message_handler_name[] = "pageApi";

WindowGtk::WindowGtk(WindowHost& host, WindowDefinition const& definition)
    : m_host(host),
      m_definition(definition),
      m_page_width(definition.width),
      m_page_height(definition.height)
{
}

std::shared_ptr<WindowGtk> WindowGtk::create(WindowHost& host, WindowDefinition const& definition)
{
    VERIFY(on_ui_thread());
    std::shared_ptr<WindowGtk> window(new WindowGtk(host, definition));
    if (definition.visible)
        window->show();
    return window;
}

void WindowGtk::make_widgets(WebViewSetup const& setup)
{
    VERIFY(on_ui_thread() && !m_window);
    make_window();
    make_view(setup);
    // Realize first: an unrealized hidden view reports innerWidth 0 and gets no frames.
    gtk_widget_realize(m_window);
    if (m_definition.unmanaged)
        make_unmanaged(m_window);
    connect_signals();
}

void WindowGtk::load(std::string const& uri)
{
    VERIFY(on_ui_thread());
    webkit_web_view_load_uri(m_view, uri.c_str());
}

WindowGtk::~WindowGtk()
{
    if (!m_window)
        return;
    g_signal_handlers_disconnect_by_data(m_window, this);
    g_signal_handlers_disconnect_by_data(m_view, this);
    g_signal_handlers_disconnect_by_data(m_content_manager.get(), this);
    g_signal_handlers_disconnect_by_data(gtk_widget_get_screen(m_window), this);
}

// The window-manager functions the definition allows; sent once the X window exists.
static GdkWMFunction allowed_functions(WindowDefinition const& definition)
{
    int functions = GDK_FUNC_MOVE;
    if (definition.resizable)
        functions |= GDK_FUNC_RESIZE;
    if (definition.minimizable)
        functions |= GDK_FUNC_MINIMIZE;
    if (definition.maximizable && definition.resizable)
        functions |= GDK_FUNC_MAXIMIZE;
    if (definition.closable)
        functions |= GDK_FUNC_CLOSE;
    return static_cast<GdkWMFunction>(functions);
}

// Draws straight to the window: on X11 the toolkit can still do so. A translucent window keeps
// its buffer, so that a compositing manager never sees it half painted.
static void unbuffer(GtkWidget* widget)
{
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_widget_set_double_buffered(widget, FALSE);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

void WindowGtk::make_window()
{
    auto const& definition = m_definition;
    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    auto* window = GTK_WINDOW(m_window);
    gtk_window_set_title(window, definition.title.c_str());
    m_fit = current_fit();
    gtk_window_set_default_size(window, m_fit.width, m_fit.height);
    // The toolkit would hold a window that may not be resized at its view's natural size, which
    // is the page's present content size, the window's present size: shown, it could grow but
    // never shrink. Its size is held by size hints of our own instead (see resize_window); the
    // window manager learns from those and from the allowed functions that it is fixed.
    gtk_window_set_resizable(window, TRUE);
    if (!definition.resizable)
        hold_size(m_fit.width, m_fit.height);
    gtk_window_set_decorated(window, definition.decorations);
    gtk_window_set_deletable(window, definition.closable);
    gtk_window_set_keep_above(window, definition.always_on_top);
    gtk_window_set_skip_taskbar_hint(window, definition.skip_taskbar);
    gtk_window_set_focus_on_map(window, definition.focus);
    if (definition.center)
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    if (definition.maximized)
        gtk_window_maximize(window);
    if (definition.fullscreen)
        gtk_window_fullscreen(window);
    if (definition.transparent) {
        // Without an RGBA visual (no compositing) the window stays opaque.
        if (auto* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(m_window)))
            gtk_widget_set_visual(m_window, visual);
    }
    // The view covers the whole window. Neither the toolkit's background nor a buffer that the
    // toolkit would copy over the window whole is painted: where the page has not painted yet,
    // the window's backdrop shows (see set_backdrop), and a frame of the page goes to the
    // screen once, not twice.
    gtk_widget_set_app_paintable(m_window, TRUE);
    if (!definition.transparent)
        unbuffer(m_window);
}

void WindowGtk::make_view(WebViewSetup const& setup)
{
    m_content_manager.reset(webkit_user_content_manager_new());
    for (auto script : setup.scripts) {
        std::string source(script);
        auto* user_script =
            webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(m_content_manager.get(), user_script);
        webkit_user_script_unref(user_script);
    }
    VERIFY(webkit_user_content_manager_register_script_message_handler_with_reply(
        m_content_manager.get(), message_handler_name, nullptr));

    // A related view shares the first view's web process (and its context).
    auto* widget = setup.related_view
                       ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", setup.related_view,
                                      "user-content-manager", m_content_manager.get(), nullptr)
                       : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", setup.context,
                                      "user-content-manager", m_content_manager.get(), nullptr);
    m_view = WEBKIT_WEB_VIEW(widget);
    webkit_web_view_set_zoom_level(m_view, m_fit.zoom_level);
    if (m_definition.transparent) {
        GdkRGBA clear { 0, 0, 0, 0 };
        webkit_web_view_set_background_color(m_view, &clear);
    }
    gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));
    if (!m_definition.transparent)
        unbuffer(GTK_WIDGET(m_view));
    gtk_widget_show(GTK_WIDGET(m_view));
}

void WindowGtk::connect_signals()
{
    gdk_window_set_functions(gtk_widget_get_window(m_window), allowed_functions(m_definition));
    g_signal_connect(m_window, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(m_window, "focus-in-event",
                     G_CALLBACK(on_focus_change<WindowEvent::Kind::Focused>), this);
    g_signal_connect(m_window, "focus-out-event",
                     G_CALLBACK(on_focus_change<WindowEvent::Kind::Unfocused>), this);
    g_signal_connect(m_window, "configure-event", G_CALLBACK(on_configure), this);
    g_signal_connect(m_view, "button-press-event", G_CALLBACK(on_button_press), this);
    g_signal_connect(m_view, "button-release-event", G_CALLBACK(on_button_release), this);
    g_signal_connect(m_view, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(m_view, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(m_content_manager.get(), "script-message-with-reply-received::pageApi",
                     G_CALLBACK(on_page_message), this);
    g_signal_connect(m_view, "user-message-received", G_CALLBACK(on_extension_message), this);
    // The text scale changes with the desktop's settings while the program runs.
    g_signal_connect(gtk_widget_get_screen(m_window), "notify::resolution",
                     G_CALLBACK(on_resolution_changed), this);
    if (m_definition.transparent && m_definition.uncomposited_shape) {
        g_signal_connect(m_window, "size-allocate", G_CALLBACK(on_size_allocate), this);
        g_signal_connect(gtk_widget_get_screen(m_window), "composited-changed",
                         G_CALLBACK(on_composited_changed), this);
        update_shape();
    }
}

void WindowGtk::update_shape()
{
    auto const& shape = *m_definition.uncomposited_shape;
    OwnedBy<cairo_region_t, cairo_region_destroy> region;
    if (!gdk_screen_is_composited(gtk_widget_get_screen(m_window))) {
        region.reset(cairo_region_create());
        // The page draws its card at its zoom.
        auto on_screen = [this](int page_pixels) {
            return static_cast<int>(std::lround(page_pixels * m_fit.zoom));
        };
        auto bands = rounded_rectangle_bands(gtk_widget_get_allocated_width(m_window),
                                             gtk_widget_get_allocated_height(m_window),
                                             on_screen(shape.margin),
                                             on_screen(shape.corner_radius));
        for (auto const& band : bands) {
            cairo_rectangle_int_t rectangle { band.x, band.y, band.width, band.height };
            cairo_region_union_rectangle(region.get(), &rectangle);
        }
    }
    // No region: the whole window.
    gtk_widget_shape_combine_region(m_window, region.get());
    gtk_widget_input_shape_combine_region(m_window, region.get());
}

bool WindowGtk::is_on_screen() const
{
    auto* gdk_window = gtk_widget_get_window(m_window);
    return gdk_window && gtk_widget_get_visible(m_window) &&
           !(gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_WITHDRAWN);
}

std::optional<WindowPlace> WindowGtk::current_place() const
{
    if (is_on_screen())
        return place_of(gtk_widget_get_window(m_window));
    return m_hidden_place;
}

std::optional<GdkRectangle> WindowGtk::work_area() const
{
    auto* display = gtk_widget_get_display(m_window);
    auto place = current_place();
    auto* monitor =
        place ? monitor_holding(display, place->outer()) : gdk_display_get_primary_monitor(display);
    if (!monitor && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    if (!monitor)
        return std::nullopt;
    GdkRectangle area;
    // Without a window manager that announces work areas the toolkit makes one up from the
    // screen's size, at the screen's origin: on a monitor away from the origin, a part of it.
    if (gdk_x11_screen_supports_net_wm_hint(gtk_widget_get_screen(m_window),
                                            gdk_atom_intern_static_string("_NET_WORKAREA")))
        gdk_monitor_get_workarea(monitor, &area);
    else
        gdk_monitor_get_geometry(monitor, &area);
    return area;
}

PageFit WindowGtk::current_fit() const
{
    return fit_page(m_definition.page_scale, m_page_width, m_page_height,
                    text_scale(gtk_widget_get_screen(m_window)), work_area());
}

void WindowGtk::apply_fit()
{
    m_fit = current_fit();
    webkit_web_view_set_zoom_level(m_view, m_fit.zoom_level);
    resize_window(m_fit.width, m_fit.height);
    if (is_on_screen())
        keep_within_work_area(m_fit.width, m_fit.height);
    if (m_definition.transparent && m_definition.uncomposited_shape)
        update_shape();
}

// Whether the window manager gives the window its place (maximised, full screen).
static bool is_placed_by_manager(GtkWidget* window)
{
    return gdk_window_get_state(gtk_widget_get_window(window)) &
           (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN);
}

void WindowGtk::keep_within_work_area(int width, int height)
{
    // A page mapped onto the screen's pixels (a capture editor over every monitor) is where it
    // was put.
    if (m_definition.page_scale == PageScale::ScreenPixels || is_placed_by_manager(m_window))
        return;
    auto place = current_place();
    auto area = work_area();
    if (!place || !area)
        return;
    auto outer = place->outer(width, height);
    auto within = within_area(outer, *area);
    // The toolkit's gravity makes the position the frame's top-left corner. The move is asked
    // for now, for the size the toolkit asks for next: computed from that size, not from the
    // one the window manager may not have applied yet.
    if (within.x != outer.x || within.y != outer.y)
        gtk_window_move(GTK_WINDOW(m_window), within.x, within.y);
}

void WindowGtk::withdraw()
{
    // The window manager places a maximised or full-screen window again itself.
    if (is_on_screen())
        m_hidden_place = is_placed_by_manager(m_window) ? std::nullopt : current_place();
    gtk_widget_hide(m_window);
}

void WindowGtk::return_to_place()
{
    if (gtk_widget_get_visible(m_window) || !m_hidden_place)
        return;
    auto outer = m_hidden_place->outer(m_fit.width, m_fit.height);
    bool resized = m_fit.width != m_hidden_place->width || m_fit.height != m_hidden_place->height;
    if (resized && m_definition.page_scale == PageScale::FollowsText)
        if (auto area = work_area())
            outer = within_area(outer, *area);
    // The toolkit would let the window manager place the window anew.
    gtk_window_move(GTK_WINDOW(m_window), outer.x, outer.y);
}

void WindowGtk::hold_size(int width, int height)
{
    GdkGeometry geometry {};
    geometry.min_width = geometry.max_width = width;
    geometry.min_height = geometry.max_height = height;
    gtk_window_set_geometry_hints(
        GTK_WINDOW(m_window), nullptr, &geometry,
        static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
}

void WindowGtk::resize_window(int width, int height)
{
    auto* widget = m_window;
    GtkAllocation allocation { 0, 0, width, height };
    if (!m_definition.resizable)
        hold_size(width, height);
    gtk_window_resize(GTK_WINDOW(widget), width, height);
    // A window shown again may take its default size instead of the last one asked for.
    gtk_window_set_default_size(GTK_WINDOW(widget), width, height);
    // GTK applies the size of a hidden window only when it is shown; its page must see the new
    // viewport before that.
    if (!gtk_widget_get_visible(widget)) {
        gdk_window_resize(gtk_widget_get_window(widget), width, height);
        gtk_widget_size_allocate(widget, &allocation);
    }
}

void WindowGtk::on_ui(void (*operation)(WindowGtk&))
{
    m_host.when_pages_loaded([self = shared_from_this(), operation] { operation(*self); });
}

void WindowGtk::show()
{
    on_ui([](WindowGtk& self) {
        self.return_to_place();
        gtk_widget_show(self.m_window);
    });
}

// What a hidden page let go of goes back to the system soon after: its garbage is collected a
// few seconds after the window hid, once the page has dropped what it showed, and again a little
// later, when nothing on the web process's stack points to it any more (the collector keeps what
// the stack may still point to; a capture's text sometimes outlived the first round).
static constexpr guint collect_after_hide_seconds[] = { 5, 15 };
// What the frames left behind goes back then too (see release_frame_memory).
static constexpr guint release_frames_after_hide_seconds = 5;

void WindowGtk::release_memory_after(guint seconds, void (*release)(WindowGtk&))
{
    struct Release {
        std::weak_ptr<WindowGtk> window;
        void (*release)(WindowGtk&);
    };
    g_timeout_add_seconds_full(
        G_PRIORITY_LOW, seconds,
        [](gpointer data) -> gboolean {
            auto const& pending = *static_cast<Release*>(data);
            if (auto window = pending.window.lock(); window && !gtk_widget_get_visible(window->m_window))
                pending.release(*window);
            return G_SOURCE_REMOVE;
        },
        new Release { weak_from_this(), release },
        [](gpointer data) { delete static_cast<Release*>(data); });
}

// What a hidden window's frames left behind goes back once the X server is done with the last:
// - The engine keeps a copy of the page's last frame and drops it some seconds after the view last
//   drew while hidden; a frame that arrived after the hide was never drawn, and would be kept
//   until the next capture. The view draws once into a pixel of its own.
// - The drawing library keeps, beside the window's X surface, an image of the window's size in
//   memory shared with the X server, through which the frames went, and lets it go only when the
//   surface changes size. The surface is told of another size and then of its own again.
// Each is as large as the window: some 32 and 16 MiB at 3840x2160.
void WindowGtk::release_frame_memory(WindowGtk& window)
{
    OwnedBy<cairo_surface_t, cairo_surface_destroy> pixel(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1));
    OwnedBy<cairo_t, cairo_destroy> pixel_context(cairo_create(pixel.get()));
    // Not gtk_widget_draw(), which draws nothing while the window is hidden.
    gboolean handled = FALSE;
    g_signal_emit_by_name(window.m_view, "draw", pixel_context.get(), &handled);

    auto* gdk_window = gtk_widget_get_window(window.m_window);
    gdk_display_sync(gdk_window_get_display(gdk_window));
    // Outside a frame the toolkit's context draws on the window's own surface.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    OwnedBy<cairo_t, cairo_destroy> context(gdk_cairo_create(gdk_window));
    G_GNUC_END_IGNORE_DEPRECATIONS
    auto* surface = cairo_get_target(context.get());
    if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_XLIB)
        return;
    int width = cairo_xlib_surface_get_width(surface);
    int height = cairo_xlib_surface_get_height(surface);
    cairo_xlib_surface_set_size(surface, width + 1, height);
    cairo_xlib_surface_set_size(surface, width, height);
}

void WindowGtk::hide()
{
    on_ui([](WindowGtk& self) {
        self.withdraw();
        self.release_memory_after(release_frames_after_hide_seconds, release_frame_memory);
        for (auto seconds : collect_after_hide_seconds)
            self.release_memory_after(seconds, [](WindowGtk& window) {
                if (window.m_extension_ready)
                    webkit_web_view_send_message_to_page(
                        window.m_view, webkit_user_message_new(collect_garbage_message, nullptr),
                        nullptr, nullptr, nullptr);
            });
    });
}

void WindowGtk::unminimize()
{
    on_ui([](WindowGtk& self) { gtk_window_deiconify(GTK_WINDOW(self.m_window)); });
}

void WindowGtk::set_focus()
{
    on_ui([](WindowGtk& self) {
        if (self.m_definition.unmanaged)
            return present_unmanaged(self.m_window);
        // The server time, not the current-time constant: window managers refuse to raise a
        // window for a request that carries no time.
        auto* gdk_window = gtk_widget_get_window(self.m_window);
        gtk_window_present_with_time(GTK_WINDOW(self.m_window),
                                     gdk_x11_get_server_time(gdk_window));
    });
}

void WindowGtk::set_position(std::int32_t x, std::int32_t y)
{
    m_host.when_pages_loaded([self = shared_from_this(), x, y] {
        // A hidden window shows where it was put last.
        if (self->m_hidden_place && !gtk_widget_get_visible(self->m_window)) {
            self->m_hidden_place->x = x;
            self->m_hidden_place->y = y;
        }
        gtk_window_move(GTK_WINDOW(self->m_window), x, y);
    });
}

void WindowGtk::set_size(std::uint32_t width, std::uint32_t height)
{
    m_host.when_pages_loaded([self = shared_from_this(), width, height] {
        self->m_page_width = static_cast<int>(width);
        self->m_page_height = static_cast<int>(height);
        self->apply_fit();
    });
}

void WindowGtk::set_backdrop(std::uint32_t picture)
{
    m_host.when_pages_loaded([self = shared_from_this(), picture] {
        auto* window = gtk_widget_get_window(self->m_window);
        // The toolkit keeps the X background of its windows unset and never sets it again.
        XSetWindowBackgroundPixmap(GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window), picture);
        gdk_display_flush(gdk_window_get_display(window));
    });
}

void WindowGtk::clear_backdrop()
{
    m_host.when_pages_loaded([self = shared_from_this()] {
        auto* window = gtk_widget_get_window(self->m_window);
        XSetWindowBackgroundPixmap(GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window), None);
        // Done before the picture's owner lets it go.
        gdk_display_sync(gdk_window_get_display(window));
    });
}

bool WindowGtk::is_visible() const
{
    VERIFY(on_ui_thread());
    return m_window && gtk_widget_get_mapped(m_window);
}

std::string WindowGtk::current_uri() const
{
    VERIFY(on_ui_thread());
    if (!m_view)
        return "";
    auto const* uri = webkit_web_view_get_uri(m_view);
    return uri ? uri : "";
}

void WindowGtk::run_script(std::string const& script)
{
    VERIFY(on_ui_thread());
    webkit_web_view_evaluate_javascript(m_view, script.data(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
}

void WindowGtk::when_page_caught_up(UiTask task)
{
    VERIFY(on_ui_thread());
    static constexpr char nothing[] = "0";
    webkit_web_view_evaluate_javascript(
        m_view, nothing, -1, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
            std::unique_ptr<UiTask> task(static_cast<UiTask*>(data));
            // A page that failed to load answers with an error, which says as much.
            GObjectPtr<JSCValue> value(
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr));
            (*task)();
        },
        new UiTask(std::move(task)));
}

void WindowGtk::start_dragging()
{
    VERIFY(on_ui_thread());
    if (!m_last_press || !m_press_held)
        return;
    auto const& press = m_last_press->button;
    if (press.button != GDK_BUTTON_PRIMARY)
        return;
    gtk_window_begin_move_drag(GTK_WINDOW(m_window), static_cast<gint>(press.button),
                               static_cast<gint>(press.x_root), static_cast<gint>(press.y_root),
                               press.time);
}

void WindowGtk::toggle_maximize()
{
    VERIFY(on_ui_thread());
    if (!m_definition.resizable || !m_definition.maximizable)
        return;
    auto* window = GTK_WINDOW(m_window);
    if (gtk_window_is_maximized(window))
        gtk_window_unmaximize(window);
    else
        gtk_window_maximize(window);
}

gboolean WindowGtk::on_delete(GtkWidget*, GdkEvent*, gpointer self)
{
    auto& window = *static_cast<WindowGtk*>(self);
    CloseRequest request;
    window.m_host.handle_window_event(window, { WindowEvent::Kind::CloseRequested, &request });
    // Windows live until the process ends: a close that nobody prevents hides the window.
    if (!request.is_prevented())
        window.withdraw();
    return TRUE;
}

template <WindowEvent::Kind kind>
gboolean WindowGtk::on_focus_change(GtkWidget*, GdkEvent*, gpointer self)
{
    auto& window = *static_cast<WindowGtk*>(self);
    window.m_host.handle_window_event(window, { kind });
    return FALSE;
}

gboolean WindowGtk::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self)
{
    auto& window = *static_cast<WindowGtk*>(self);
    GdkRectangle geometry { event->x, event->y, event->width, event->height };
    auto previous = std::exchange(window.m_geometry, geometry);
    if (geometry.x != previous.x || geometry.y != previous.y)
        window.m_host.handle_window_event(window, { WindowEvent::Kind::Moved });
    if (geometry.width != previous.width || geometry.height != previous.height)
        window.m_host.handle_window_event(window, { WindowEvent::Kind::Resized });
    return FALSE;
}

void WindowGtk::on_size_allocate(GtkWidget*, GdkRectangle*, gpointer self)
{
    static_cast<WindowGtk*>(self)->update_shape();
}

void WindowGtk::on_composited_changed(GdkScreen*, gpointer self)
{
    static_cast<WindowGtk*>(self)->update_shape();
}

void WindowGtk::on_resolution_changed(GdkScreen*, GParamSpec*, gpointer self)
{
    // From the page's own size, never from the window's present one: that may still be the size
    // for an earlier resolution, or one the window has not been given yet.
    static_cast<WindowGtk*>(self)->apply_fit();
}

// The engine hands every button past the right one (back, forward and the like) to the page as
// the primary button, which would focus, select, draw and drag with it; the page cannot tell them
// apart. Their presses (double and triple ones too) and releases never reach the view, so a
// primary gesture they fall into goes on undisturbed. The wheel is not among them: it comes as
// scroll events.
static bool reaches_page(GdkEventButton const& event)
{
    return event.button >= GDK_BUTTON_PRIMARY && event.button <= GDK_BUTTON_SECONDARY;
}

gboolean WindowGtk::on_button_press(GtkWidget*, GdkEventButton* event, gpointer self)
{
    if (!reaches_page(*event))
        return TRUE;
    auto& window = *static_cast<WindowGtk*>(self);
    window.m_last_press.reset(gdk_event_copy(reinterpret_cast<GdkEvent*>(event)));
    window.m_press_held = true;
    return FALSE;
}

gboolean WindowGtk::on_button_release(GtkWidget*, GdkEventButton* event, gpointer self)
{
    if (!reaches_page(*event))
        return TRUE;
    static_cast<WindowGtk*>(self)->m_press_held = false;
    return FALSE;
}

void WindowGtk::on_load_changed(WebKitWebView*, WebKitLoadEvent load_event, gpointer self)
{
    auto& window = *static_cast<WindowGtk*>(self);
    if (load_event == WEBKIT_LOAD_COMMITTED) {
        window.m_listeners.clear();
        // What a page sent and the program kept for it goes with that page.
        window.m_bulk_arguments.clear();
        window.m_calls_waiting_for_bulk.clear();
        if (!std::exchange(window.m_first_load_committed, true))
            window.m_host.first_load_committed(window);
    }
    // A failed load ends with this event too.
    if (load_event == WEBKIT_LOAD_FINISHED && !std::exchange(window.m_first_load_ended, true))
        window.m_host.first_load_ended(window);
}

// A window shows the program's own pages and nothing else: a navigation or a new window to any
// other address (a link, a script changing the location, a form, window.open) is refused, so no
// remote page ever loads where the page API is injected.
gboolean WindowGtk::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer)
{
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    auto const* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri != nullptr && is_local_page(uri))
        return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

gboolean WindowGtk::on_page_message(WebKitUserContentManager*, JSCValue* message,
                                    WebKitScriptMessageReply* reply, gpointer self)
{
    auto& window = *static_cast<WindowGtk*>(self);
    auto responder = reply_responder(reply, jsc_value_get_context(message), window.weak_from_this());
    auto bulk = posted_bulk_number(message);
    if (!bulk) {
        window.dispatch_call(message, std::move(responder), {});
        return TRUE;
    }
    if (auto strings = window.m_bulk_arguments.extract(*bulk)) {
        window.dispatch_call(message, std::move(responder), strings.mapped());
        return TRUE;
    }
    // Its strings are still on their way.
    static constexpr std::size_t most_waiting = 8;
    if (window.m_calls_waiting_for_bulk.size() == most_waiting)
        window.m_calls_waiting_for_bulk.erase(window.m_calls_waiting_for_bulk.begin());
    window.m_calls_waiting_for_bulk.insert_or_assign(
        *bulk, WaitingCall { GObjectPtr<JSCValue>(static_cast<JSCValue*>(g_object_ref(message))),
                             std::move(responder) });
    return TRUE;
}

void WindowGtk::dispatch_call(JSCValue* message, Invocation::Responder responder,
                              std::span<std::string> bulk)
{
    auto call = read_posted_call(message, bulk);
    if (!call) {
        responder(false, Json(call.error()));
        return;
    }
    m_host.handle_page_call(*this, std::move(call->command), std::move(call->payload),
                            std::move(responder));
}

// The parameters (number, lengths) of a bulk message, if it carries them and a file.
static std::optional<std::pair<std::uint64_t, std::vector<std::uint64_t>>>
bulk_parameters(WebKitUserMessage* message)
{
    auto* parameters = webkit_user_message_get_parameters(message);
    auto* files = webkit_user_message_get_fd_list(message);
    if (!parameters || !files || g_unix_fd_list_get_length(files) != 1 ||
        !g_variant_is_of_type(parameters, G_VARIANT_TYPE(bulk_parameters_type)))
        return std::nullopt;
    GVariant* number_value = g_variant_get_child_value(parameters, 0);
    auto number = g_variant_get_uint64(number_value);
    g_variant_unref(number_value);
    GVariant* lengths_value = g_variant_get_child_value(parameters, 1);
    gsize count = 0;
    auto const* lengths = static_cast<guint64 const*>(
        g_variant_get_fixed_array(lengths_value, &count, sizeof(guint64)));
    std::vector<std::uint64_t> sizes(lengths, lengths + count);
    g_variant_unref(lengths_value);
    return std::pair { std::uint64_t(number), std::move(sizes) };
}

void WindowGtk::take_bulk_arguments(WebKitUserMessage* message)
{
    auto parameters = bulk_parameters(message);
    if (!parameters)
        return;
    auto& [number, lengths] = *parameters;
    UniqueFd file(g_unix_fd_list_get(webkit_user_message_get_fd_list(message), 0, nullptr));
    auto strings = read_bulk_strings(file.get(), lengths);
    // Unreadable, the strings read as missing: their stand-ins become null.
    auto kept = strings ? std::move(*strings) : std::vector<std::string>();
    if (auto waiting = m_calls_waiting_for_bulk.extract(number)) {
        dispatch_call(waiting.mapped().message.get(), std::move(waiting.mapped().responder), kept);
        return;
    }
    static constexpr std::size_t most_kept = 8;
    if (m_bulk_arguments.size() == most_kept)
        m_bulk_arguments.erase(m_bulk_arguments.begin());
    m_bulk_arguments.insert_or_assign(number, std::move(kept));
}

gboolean WindowGtk::on_extension_message(WebKitWebView*, WebKitUserMessage* message, gpointer self)
{
    auto& window = *static_cast<WindowGtk*>(self);
    std::string_view name = webkit_user_message_get_name(message);
    if (name == extension_ready_message) {
        window.m_extension_ready = true;
        return TRUE;
    }
    if (name == bulk_arguments_message) {
        window.take_bulk_arguments(message);
        return TRUE;
    }
    return FALSE;
}

Result<std::uint64_t> WindowGtk::send_bulk_answer(std::span<std::string_view const> strings)
{
    VERIFY(on_ui_thread());
    auto file = TRY(write_bulk_strings(strings));
    std::vector<guint64> lengths;
    for (auto text : strings)
        lengths.push_back(text.size());
    auto number = ++m_last_bulk_answer;
    auto* lengths_value =
        g_variant_new_fixed_array(G_VARIANT_TYPE_UINT64, lengths.data(), lengths.size(), sizeof(guint64));
    auto* parameters = g_variant_new("(t@at)", guint64(number), lengths_value);
    int descriptor = file.get();
    GObjectPtr<GUnixFDList> files(g_unix_fd_list_new_from_array(&descriptor, 1));
    // The list owns the descriptor now.
    (void)file.release();
    auto* message = webkit_user_message_new_with_fd_list(bulk_answer_message, parameters, files.get());
    webkit_web_view_send_message_to_page(m_view, message, nullptr, nullptr, nullptr);
    return number;
}

} // namespace framework::internal
