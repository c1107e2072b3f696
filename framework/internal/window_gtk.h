#pragma once

#include "framework/internal/gobject_ptr.h"
#include "framework/internal/listener_registry.h"
#include "framework/internal/page_message.h"
#include "framework/internal/page_zoom.h"
#include "framework/internal/window_place.h"
#include "framework/invocation.h"
#include "framework/json.h"
#include "framework/ui_thread.h"
#include "framework/window.h"

#include "base/release_with.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace framework::internal {

class WindowGtk;

// What a window hands to the application that made it. All calls but when_pages_loaded come on
// the UI thread.
class WindowHost {
  public:
    // Runs task on the UI thread once every window's first page load has ended and what the page
    // posted meanwhile has arrived, in the order of the calls; at once (on the UI thread) after
    // that. Any thread.
    virtual void when_pages_loaded(UiTask task) = 0;
    // A page called a command; the responder answers exactly this call.
    virtual void handle_page_call(WindowGtk& window, std::string command, Json payload,
                                  Invocation::Responder responder) = 0;
    virtual void handle_window_event(WindowGtk& window, WindowEvent const& event) = 0;
    // The window's first page load committed (its document exists), and later ended, loaded or
    // failed.
    virtual void first_load_committed(WindowGtk& window) = 0;
    virtual void first_load_ended(WindowGtk& window) = 0;

  protected:
    ~WindowHost() = default;
};

// How the web views of an application are made.
struct WebViewSetup {
    WebKitWebContext* context = nullptr;
    // A view whose web process the new one shares, or null for the first view.
    WebKitWebView* related_view = nullptr;
    // Injected at document start into the top frame, in this order.
    std::vector<std::string_view> scripts;
};

// A GTK top-level window holding one web view. The object comes first, its GTK window and web
// view later (make_widgets), hidden but realized, so the page loads with the window's real
// viewport. Its operations wait until the pages have loaded (the host's when_pages_loaded), so
// that no window shows before its page.
class WindowGtk final : public Window,
                        public BulkAnswerSink,
                        public std::enable_shared_from_this<WindowGtk> {
  public:
    // UI thread only. make_widgets() then gives it its GTK window and web view, load() its page.
    static std::shared_ptr<WindowGtk> create(WindowHost& host, WindowDefinition const& definition);
    void make_widgets(WebViewSetup const& setup);
    ~WindowGtk() override;
    WindowGtk(WindowGtk const&) = delete;
    WindowGtk& operator=(WindowGtk const&) = delete;

    std::string const& label() const override { return m_definition.label; }
    void show() override;
    void hide() override;
    void unminimize() override;
    void set_focus() override;
    void set_position(std::int32_t x, std::int32_t y) override;
    void set_size(std::uint32_t width, std::uint32_t height) override;
    void set_backdrop(std::uint32_t picture) override;
    void clear_backdrop() override;
    bool is_visible() const override;

    // The rest runs on the UI thread only.
    void load(std::string const& uri);
    WebKitWebView* web_view() const { return m_view; }
    // The address of the document the view shows now; empty before the view exists.
    std::string current_uri() const;
    ListenerRegistry& listeners() { return m_listeners; }
    // Runs a script in the page, without waiting for it; best effort.
    void run_script(std::string const& script);
    // Runs task once every call the page posted before now has arrived.
    void when_page_caught_up(UiTask task);
    // Starts a window move with the primary-button press the page is reacting to; nothing when
    // that button is no longer held.
    void start_dragging();
    // Maximises or restores a window that may be resized and maximised.
    void toggle_maximize();

    bool accepts_bulk_strings() const override { return m_extension_ready; }
    Result<std::uint64_t> send_bulk_answer(std::span<std::string_view const> strings) override;

  private:
    WindowGtk(WindowHost& host, WindowDefinition const& definition);
    void make_window();
    void make_view(WebViewSetup const& setup);
    void connect_signals();
    // Cuts a transparent window to its shape while the screen is not composited, and gives it
    // its whole rectangle back while it is.
    void update_shape();
    // The page's zoom and the window's size for the page's size at the screen's text scale now.
    PageFit current_fit() const;
    // Zooms the page and sizes the window to fit the page's size at the text scale now; a shown
    // window whose page follows the text stays within its monitor's work area.
    void apply_fit();
    // Whether the window is on the screen: shown, and mapped by the X server.
    bool is_on_screen() const;
    // Where the window is: asked of the X server while it is on the screen, where it was when it
    // was last hidden otherwise, none before it was first shown.
    std::optional<WindowPlace> current_place() const;
    // The work area of the monitor that holds most of the window, or of the primary monitor
    // before the window has a place.
    std::optional<GdkRectangle> work_area() const;
    // Moves a window on the screen whose page follows the text, as little as needed, so that with
    // an inside of width × height it lies within its monitor's work area.
    void keep_within_work_area(int width, int height);
    // Hides the window, keeping where it was for when it is shown again.
    void withdraw();
    // Puts a hidden window that was shown before where it was, moved within its monitor's work
    // area when it has changed size since and its page follows the text.
    void return_to_place();
    // Gives the window this size, also while it is hidden.
    void resize_window(int width, int height);
    // Keeps a window that may not be resized at this size, shown or hidden.
    void hold_size(int width, int height);
    // Runs the operation on the UI thread once the pages have loaded, keeping the window alive
    // until then.
    void on_ui(void (*operation)(WindowGtk&));
    // Calls release after that many seconds if the window is still hidden then.
    void release_memory_after(guint seconds, void (*release)(WindowGtk&));
    // Gives back the memory of the hidden window's last frames.
    static void release_frame_memory(WindowGtk& window);

    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
    template <WindowEvent::Kind kind>
    static gboolean on_focus_change(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
    static void on_size_allocate(GtkWidget*, GdkRectangle*, gpointer self);
    static void on_composited_changed(GdkScreen*, gpointer self);
    static void on_resolution_changed(GdkScreen*, GParamSpec*, gpointer self);
    static gboolean on_button_press(GtkWidget*, GdkEventButton*, gpointer self);
    static gboolean on_button_release(GtkWidget*, GdkEventButton*, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);
    static gboolean on_page_message(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*,
                                    gpointer self);
    static gboolean on_extension_message(WebKitWebView*, WebKitUserMessage* message, gpointer self);
    // Reads a posted call with the bulk strings it names and hands it to the host.
    void dispatch_call(JSCValue* message, Invocation::Responder responder,
                       std::span<std::string> bulk);
    // The bulk strings a page sent for a call, and the calls that still wait for theirs.
    void take_bulk_arguments(WebKitUserMessage* message);

    WindowHost& m_host;
    WindowDefinition m_definition;
    GtkWidget* m_window = nullptr;   // owned by GTK's list of top-level windows
    WebKitWebView* m_view = nullptr; // owned by m_window
    GObjectPtr<WebKitUserContentManager> m_content_manager;
    ListenerRegistry m_listeners;
    OwnedBy<GdkEvent, gdk_event_free> m_last_press;
    bool m_press_held = false;
    bool m_first_load_committed = false;
    bool m_first_load_ended = false;
    GdkRectangle m_geometry {};
    // Where the window was when it was last hidden.
    std::optional<WindowPlace> m_hidden_place;
    // The page's size in page pixels, and how it shows at the text scale.
    int m_page_width;
    int m_page_height;
    PageFit m_fit;
    // The page's extension has announced itself.
    bool m_extension_ready = false;
    std::uint64_t m_last_bulk_answer = 0;
    // Bulk strings and calls that came without the other half, by number; a few at most.
    struct WaitingCall {
        GObjectPtr<JSCValue> message;
        Invocation::Responder responder;
    };
    std::map<std::uint64_t, std::vector<std::string>> m_bulk_arguments;
    std::map<std::uint64_t, WaitingCall> m_calls_waiting_for_bulk;
};

} // namespace framework::internal
