#include "framework/internal/window_gtk.h"

#include "framework/internal/page_message.h"
#include "framework/internal/page_server.h"
#include "framework/internal/rounded_shape.h"
#include "framework/ui_thread.h"

#include "base/verify.h"

#include <gdk/gdkx.h>

namespace framework::internal {

// The name under which the page API posts its calls.
static constexpr char message_handler_name[] = "pageApi";

WindowGtk::WindowGtk(WindowHost& host, WindowDefinition const& definition)
    : m_host(host), m_definition(definition)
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

void WindowGtk::make_window()
{
    auto const& definition = m_definition;
    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    auto* window = GTK_WINDOW(m_window);
    gtk_window_set_title(window, definition.title.c_str());
    gtk_window_set_default_size(window, definition.width, definition.height);
    gtk_window_set_resizable(window, definition.resizable);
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
        gtk_widget_set_app_paintable(m_window, TRUE);
    }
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
    if (m_definition.transparent) {
        GdkRGBA clear { 0, 0, 0, 0 };
        webkit_web_view_set_background_color(m_view, &clear);
    }
    gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));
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
        auto bands = rounded_rectangle_bands(gtk_widget_get_allocated_width(m_window),
                                             gtk_widget_get_allocated_height(m_window),
                                             shape.margin, shape.corner_radius);
        for (auto const& band : bands) {
            cairo_rectangle_int_t rectangle { band.x, band.y, band.width, band.height };
            cairo_region_union_rectangle(region.get(), &rectangle);
        }
    }
    // No region: the whole window.
    gtk_widget_shape_combine_region(m_window, region.get());
    gtk_widget_input_shape_combine_region(m_window, region.get());
}

void WindowGtk::on_ui(void (*operation)(WindowGtk&))
{
    m_host.when_pages_loaded([self = shared_from_this(), operation] { operation(*self); });
}

void WindowGtk::show()
{
    on_ui([](WindowGtk& self) { gtk_widget_show(self.m_window); });
}

void WindowGtk::hide()
{
    on_ui([](WindowGtk& self) { gtk_widget_hide(self.m_window); });
}

void WindowGtk::unminimize()
{
    on_ui([](WindowGtk& self) { gtk_window_deiconify(GTK_WINDOW(self.m_window)); });
}

void WindowGtk::set_focus()
{
    on_ui([](WindowGtk& self) {
        // The server time, not the current-time constant: window managers refuse to raise a
        // window for a request that carries no time.
        auto* gdk_window = gtk_widget_get_window(self.m_window);
        gtk_window_present_with_time(GTK_WINDOW(self.m_window),
                                     gdk_x11_get_server_time(gdk_window));
    });
}

void WindowGtk::set_position(std::int32_t x, std::int32_t y)
{
    m_host.when_pages_loaded(
        [self = shared_from_this(), x, y] { gtk_window_move(GTK_WINDOW(self->m_window), x, y); });
}

void WindowGtk::set_size(std::uint32_t width, std::uint32_t height)
{
    m_host.when_pages_loaded([self = shared_from_this(), width, height] {
        auto* widget = self->m_window;
        GtkAllocation allocation { 0, 0, static_cast<gint>(width), static_cast<gint>(height) };
        gtk_window_resize(GTK_WINDOW(widget), allocation.width, allocation.height);
        // GTK applies the size of a hidden window only when it is shown; its page must see the
        // new viewport before that.
        if (!gtk_widget_get_visible(widget)) {
            gdk_window_resize(gtk_widget_get_window(widget), allocation.width, allocation.height);
            gtk_widget_size_allocate(widget, &allocation);
        }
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
        gtk_widget_hide(window.m_window);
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

gboolean WindowGtk::on_button_press(GtkWidget*, GdkEventButton* event, gpointer self)
{
    auto& window = *static_cast<WindowGtk*>(self);
    window.m_last_press.reset(gdk_event_copy(reinterpret_cast<GdkEvent*>(event)));
    window.m_press_held = true;
    return FALSE;
}

gboolean WindowGtk::on_button_release(GtkWidget*, GdkEventButton*, gpointer self)
{
    static_cast<WindowGtk*>(self)->m_press_held = false;
    return FALSE;
}

void WindowGtk::on_load_changed(WebKitWebView*, WebKitLoadEvent load_event, gpointer self)
{
    auto& window = *static_cast<WindowGtk*>(self);
    if (load_event == WEBKIT_LOAD_COMMITTED) {
        window.m_listeners.clear();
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
    auto responder = reply_responder(reply, jsc_value_get_context(message));
    auto call = read_posted_call(message);
    if (!call) {
        responder(false, Json(call.error()));
        return TRUE;
    }
    window.m_host.handle_page_call(window, std::move(call->command), std::move(call->payload),
                                   std::move(responder));
    return TRUE;
}

} // namespace framework::internal
