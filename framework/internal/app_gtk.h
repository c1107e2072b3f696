#pragma once

#include "framework/app.h"
#include "framework/internal/gobject_ptr.h"
#include "framework/internal/window_gtk.h"

#include <webkit2/webkit2.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace framework::internal {

// What the builder collected for the application.
struct AppParts {
    std::unique_ptr<StateManager> state = std::make_unique<StateManager>();
    std::vector<std::unique_ptr<Plugin>> plugins;
    InvokeHandler invoke_handler;
    SetupHook setup;
    std::vector<WindowEventHandler> window_handlers;
};

// The application on GTK and WebKitGTK. Made once by the builder on the UI thread and never
// destroyed.
class AppGtk final : public App, private WindowHost {
  public:
    AppGtk(Context context, AppParts parts, std::vector<std::string> arguments);

    // Initialises the plug-ins and creates the windows, still without their GTK windows and web
    // views. Fails with a plug-in's text, or when the window icon does not decode.
    Result<> start();

    StateManager& state() override { return *m_parts.state; }
    std::shared_ptr<Window> window(std::string_view label) const override;
    void emit(std::string_view event, Json const& payload) override;
    void exit(int code) override;
    Runtime& runtime() override { return m_runtime; }
    Context const& context() const override { return m_context; }
    std::vector<std::string> const& arguments() const override { return m_arguments; }
    [[noreturn]] void run() override;

  private:
    std::vector<Plugin*> plugins() const override;

    void handle_page_call(WindowGtk& window, std::string command, Json payload,
                          Invocation::Responder responder) override;
    void handle_window_event(WindowGtk& window, WindowEvent const& event) override;
    void first_load_committed(WindowGtk& window) override;
    void first_load_ended(WindowGtk& window) override;
    void when_pages_loaded(UiTask task) override;

    // The access check of a call from this window's page; the refusal text when refused.
    Result<> check_access(WindowGtk& window, std::string_view command) const;
    // Sends a plug-in command to the framework's own groups or to the plug-in of that name;
    // false when nobody has it.
    bool route_plugin_command(WindowGtk& window, std::string_view command, Invocation& invocation);
    Result<> set_default_icon() const;
    void create_windows();
    // With the page engine loaded, the web context and the windows' web views come, one view
    // per turn of the main loop from this window on, then their pages load. A failed load ends
    // the process with its text and fatal_exit_code.
    void engine_loaded(Result<> loaded);
    void make_view(std::size_t index);
    void load_next_page();
    void pages_loaded();
    void run_setup();
    // Plug-ins shut down, the clipboard is handed to a clipboard manager, then the process ends
    // with code. UI thread; only the first call acts.
    void end_process(int code);

    Context m_context;
    AppParts m_parts;
    std::vector<std::string> m_arguments;
    Runtime m_runtime;
    GObjectPtr<WebKitWebContext> m_web_context;
    std::vector<std::shared_ptr<WindowGtk>> m_windows;
    WebViewSetup m_view_setup;
    std::size_t m_loads_started = 0;
    std::size_t m_loads_pending = 0;
    std::mutex m_pages_mutex;
    bool m_pages_loaded = false;        // guarded by m_pages_mutex
    std::vector<UiTask> m_until_loaded; // guarded by m_pages_mutex
    bool m_setup_done = false;
    std::atomic<bool> m_ending { false };
};

} // namespace framework::internal
