#pragma once

#include "base/result.h"
#include "framework/invocation.h"
#include "framework/json.h"
#include "framework/plugin.h"
#include "framework/runtime.h"
#include "framework/state_manager.h"
#include "framework/window.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace framework {

struct AccessTable;
struct EmbeddedPageTable;

// The exit code of a process that a fatal start-up failure ends.
inline constexpr int fatal_exit_code = 101;

// What the program tells about itself.
struct PackageInfo {
    std::string product_name;
    std::string version; // semantic version text
    std::string authors;
    std::string description;
    std::string package_name;
};

// The application context: the program's fixed configuration, built once before the
// application exists.
struct Context {
    std::string identifier; // reverse-domain id; names the single-instance lock, among others
    PackageInfo package;
    std::vector<WindowDefinition> windows; // created in this order, hidden until shown
    std::string security_policy;           // sent with every HTML page, hashes inserted
    EmbeddedPageTable const* pages = nullptr; // required when there are windows
    std::shared_ptr<AccessTable const> access; // none: no plug-in command is granted
    Json plugin_config = Json::object(); // keyed by plug-in name
    std::vector<std::uint8_t> icon_png;  // the default window icon, a PNG file
};

// The origin of the page-to-backend bridge, for the connect-src directive of the policy. The
// bridge posts messages inside the web engine and opens no connection, so nothing answers at
// this origin.
std::string_view ipc_origin();

// The running application. It exists from build() until the process ends and is never
// destroyed, so a reference to it stays valid on every thread.
class App {
public:
    virtual ~App() = default;

    virtual StateManager& state() = 0;
    template <typename T>
    T& state()
    {
        return state().get<T>();
    }

    // The window with exactly this label, or null.
    virtual std::shared_ptr<Window> window(std::string_view label) const = 0;

    // Sends an event with a JSON payload to every window's page that listens to it. Any thread;
    // best effort.
    virtual void emit(std::string_view event, Json const& payload) = 0;

    // Ends the event loop: plug-ins shut down, a clipboard manager (if one runs) takes a copy of
    // what the program put on the clipboard, then the process ends with code. Any thread.
    virtual void exit(int code) = 0;

    virtual Runtime& runtime() = 0;
    virtual Context const& context() const = 0;

    // The command-line arguments, without the program name.
    virtual std::vector<std::string> const& arguments() const = 0;

    // The registered plug-in of type P; a programming error when there is none.
    template <typename P>
    P& plugin()
    {
        for (auto* candidate : plugins())
            if (auto* match = dynamic_cast<P*>(candidate))
                return *match;
        VERIFY_NOT_REACHED();
    }

    // Runs the event loop on the calling thread, which becomes the UI thread. The setup hook runs
    // first, while the windows have no page yet; a failing setup hook ends the process with its
    // text on standard error and fatal_exit_code. Meanwhile the page engine loads on a worker;
    // then the windows get their GTK windows and web views and load their pages (one after
    // another). An engine that does not load ends the process the same way. Until every page
    // has loaded, window operations and events wait, and then come in the order they were asked
    // for, so a window never shows before its page and a page sees the setup hook's events.
    // Never returns: the process ends inside the loop.
    [[noreturn]] virtual void run() = 0;

protected:
    virtual std::vector<Plugin*> plugins() const = 0;
};

using SetupHook = std::move_only_function<Result<>(App&)>;
// Called on the UI thread for every event of every window.
using WindowEventHandler = std::function<void(App&, Window&, WindowEvent const&)>;

// Assembles an application: state records, plug-ins, the command handler, the setup hook and
// window-event handlers, then build() makes it from a context.
class Builder {
public:
    Builder();
    ~Builder();
    Builder(Builder const&) = delete;
    Builder& operator=(Builder const&) = delete;

    template <typename T>
    Builder& manage(std::shared_ptr<T> record)
    {
        state().manage(std::move(record));
        return *this;
    }

    // A plug-in under a reserved or an already taken name is a programming error.
    Builder& plugin(std::unique_ptr<Plugin> plugin);
    Builder& invoke_handler(InvokeHandler handler);
    Builder& setup(SetupHook hook);
    Builder& on_window_event(WindowEventHandler handler);

    // Initialises GTK on the calling thread (the future UI thread), initialises the plug-ins
    // in registration order and creates every window of the context; their GTK windows, web
    // views and pages come once run() has run the setup hook. Fails with a text (a plug-in's,
    // the reason GTK could not start, or why the window icon could not be read).
    Result<App*> build(Context context, int argc, char** argv);

private:
    StateManager& state();

    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

}
