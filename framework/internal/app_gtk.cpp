#include "framework/internal/app_gtk.h"

#include "framework/access_table.h"
#include "framework/internal/core_commands.h"
#include "framework/internal/event_delivery.h"
#include "framework/internal/page_scripts.h"
#include "framework/internal/page_server.h"
#include "framework/internal/plugin_command.h"
#include "framework/internal/web_engine.h"
#include "framework/internal/web_extension_file.h"
#include "framework/ui_thread.h"

#include "base/verify.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

namespace framework::internal {

AppGtk::AppGtk(Context context, AppParts parts, std::vector<std::string> arguments)
    : m_context(std::move(context)), m_parts(std::move(parts)), m_arguments(std::move(arguments))
{
}

Result<> AppGtk::start()
{
    VERIFY(on_ui_thread());
    TRY(set_default_icon());
    for (auto& plugin : m_parts.plugins)
        TRY(plugin->initialize(*this));
    create_windows();
    return {};
}

Result<> AppGtk::set_default_icon() const
{
    auto const& png = m_context.icon_png;
    if (png.empty())
        return {};
    GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
    g_autoptr(GError) error = nullptr;
    if (!gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), &error) ||
        !gdk_pixbuf_loader_close(loader.get(), &error))
        return fail(std::string("The window icon could not be read: ") + error->message);
    gtk_window_set_default_icon(gdk_pixbuf_loader_get_pixbuf(loader.get()));
    return {};
}

void AppGtk::create_windows()
{
    for (auto const& definition : m_context.windows)
        m_windows.push_back(WindowGtk::create(*this, definition));
    m_loads_pending = m_windows.size();
    if (m_windows.empty())
        pages_loaded();
}

void AppGtk::engine_loaded(Result<> loaded)
{
    VERIFY(on_ui_thread());
    if (!loaded) {
        std::fprintf(stderr, "%s\n", loaded.error().c_str());
        end_process(fatal_exit_code);
        return;
    }
    // A context with windows always carries its pages.
    VERIFY(m_context.pages);
    m_web_context.reset(webkit_web_context_new_ephemeral());
    // The pages come from the program itself and never go back and forth: no page cache, the
    // smallest resource cache.
    webkit_web_context_set_cache_model(m_web_context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    // Without the extension the pages work all the same, only large strings take longer.
    if (auto folder = install_web_extension(m_context.identifier))
        webkit_web_context_set_web_extensions_directory(m_web_context.get(), folder->c_str());
    else
        std::fprintf(stderr, "%s\n", folder.error().c_str());
    register_page_server(m_web_context.get(), *m_context.pages, m_context.security_policy);
    m_view_setup = { m_web_context.get(),
                     nullptr,
                     { page_api_script(), drag_region_script(), context_menu_script(),
                       primary_button_script() } };
    for (auto const* plugin : plugins())
        if (auto script = plugin->page_script(); !script.empty())
            m_view_setup.scripts.push_back(script);
    make_view(0);
}

// Making a web view takes long, so each one waits until the main loop has nothing else ready:
// input and answers from other processes are not held up by more than one of them.
void AppGtk::make_view(std::size_t index)
{
    VERIFY(on_ui_thread());
    if (index == m_windows.size()) {
        load_next_page();
        return;
    }
    m_windows[index]->make_widgets(m_view_setup);
    // Later views share the first one's web process.
    m_view_setup.related_view = m_windows[index]->web_view();
    defer_to_ui_when_idle([this, index] { make_view(index + 1); });
}

std::shared_ptr<Window> AppGtk::window(std::string_view label) const
{
    for (auto const& window : m_windows)
        if (window->label() == label)
            return window;
    return nullptr;
}

std::vector<Plugin*> AppGtk::plugins() const
{
    std::vector<Plugin*> all;
    for (auto const& plugin : m_parts.plugins)
        all.push_back(plugin.get());
    return all;
}

void AppGtk::emit(std::string_view event, Json const& payload)
{
    // The payload is written out here, so the caller's value is not shared with the UI thread.
    // Like the windows' operations, events wait for the pages, which see them then as they saw
    // those of a setup hook that ran after their load.
    auto script = event_delivery_script(event, payload);
    when_pages_loaded([this, event = std::string(event), script = std::move(script)] {
        for (auto const& window : m_windows)
            if (window->listeners().listens_to(event))
                window->run_script(script);
    });
}

void AppGtk::exit(int code)
{
    post_to_ui([this, code] { end_process(code); });
}

void AppGtk::end_process(int code)
{
    VERIFY(on_ui_thread());
    if (m_ending.exchange(true))
        return;
    for (auto& plugin : m_parts.plugins)
        plugin->shutdown(*this);
    // What the program put on the clipboard would go with it: a clipboard manager, when one
    // runs, takes a copy now. GTK waits for it at most ten seconds and not at all when none runs.
    gtk_clipboard_store(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    std::fflush(nullptr);
    // No destructor runs: the records stay valid for threads still working until the end.
    std::_Exit(code);
}

void AppGtk::run()
{
    mark_ui_thread();
    // The setup hook comes first: the tray and the hotkeys need no page. The page engine loads
    // on a worker after it (a module the setup hook loads would wait for the engine's loading),
    // then the windows get their GTK windows and web views and load their pages.
    defer_to_ui([this] {
        run_setup();
        if (m_windows.empty())
            return;
        m_runtime.spawn([this] {
            auto loaded = load_web_engine();
            post_to_ui([this, loaded = std::move(loaded)] { engine_loaded(loaded); });
        });
    });
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
    VERIFY_NOT_REACHED();
}

// The views share one web process, where two first loads at once sometimes left one of them
// hanging before it committed: each page starts loading once the one before has committed, or
// has failed without committing.
void AppGtk::load_next_page()
{
    if (m_loads_started == m_windows.size())
        return;
    auto index = m_loads_started++;
    m_windows[index]->load(page_uri(m_context.windows[index].url));
}

void AppGtk::first_load_committed(WindowGtk& window)
{
    if (&window == m_windows[m_loads_started - 1].get())
        load_next_page();
}

void AppGtk::first_load_ended(WindowGtk& window)
{
    first_load_committed(window);
    // What the page posted while it loaded (the listeners it asked for) can still be on its way
    // once the load has ended; it is here when a script run in the page after that has answered.
    window.when_page_caught_up([this] {
        VERIFY(m_loads_pending > 0);
        if (--m_loads_pending == 0)
            pages_loaded();
    });
}

void AppGtk::when_pages_loaded(UiTask task)
{
    {
        std::scoped_lock lock(m_pages_mutex);
        if (!m_pages_loaded) {
            m_until_loaded.push_back(std::move(task));
            return;
        }
    }
    post_to_ui(std::move(task));
}

void AppGtk::pages_loaded()
{
    VERIFY(on_ui_thread());
    std::vector<UiTask> waiting;
    {
        std::scoped_lock lock(m_pages_mutex);
        m_pages_loaded = true;
        waiting = std::exchange(m_until_loaded, {});
    }
    for (auto& task : waiting)
        task();
}

void AppGtk::run_setup()
{
    if (std::exchange(m_setup_done, true) || !m_parts.setup)
        return;
    if (auto result = m_parts.setup(*this); !result) {
        std::fprintf(stderr, "%s\n", result.error().c_str());
        end_process(fatal_exit_code);
    }
}

void AppGtk::handle_window_event(WindowGtk& window, WindowEvent const& event)
{
    for (auto const& handler : m_parts.window_handlers)
        handler(*this, window, event);
}

Result<> AppGtk::check_access(WindowGtk& window, std::string_view command) const
{
    auto uri = window.current_uri();
    CallOrigin origin = LocalOrigin {};
    if (!is_local_page(uri))
        origin = RemoteCall { uri };
    // A context without a table grants nothing: plug-in commands are refused, the program's own
    // run for its own pages.
    static AccessTable const nothing_granted;
    auto const& table = m_context.access ? *m_context.access : nothing_granted;
    TRY(check_page_call(table, { command, window.label(), window.label(), std::move(origin) }));
    return {};
}

bool AppGtk::route_plugin_command(WindowGtk& window, std::string_view command,
                                  Invocation& invocation)
{
    auto parts = split_plugin_command(command);
    if (!parts)
        return false;
    if (handle_core_command(*parts, window, invocation))
        return true;
    for (auto& plugin : m_parts.plugins)
        if (plugin->name() == parts->plugin)
            return plugin->handle(parts->command, invocation);
    return false;
}

void AppGtk::handle_page_call(WindowGtk& window, std::string command, Json payload,
                              Invocation::Responder responder)
{
    Invocation invocation(*this, window.label(), std::move(command), std::move(payload),
                          std::move(responder));
    // A copy: a handler may move the invocation away, its command with it.
    auto const name = invocation.command();
    if (auto allowed = check_access(window, name); !allowed) {
        invocation.reject(Json(allowed.error()));
        return;
    }
    auto handled = is_plugin_command(name)
                       ? route_plugin_command(window, name, invocation)
                       : m_parts.invoke_handler && m_parts.invoke_handler(invocation);
    if (!handled)
        invocation.reject(Json(command_not_found_text(name)));
}

} // namespace framework::internal
