#include "framework/app.h"

#include "framework/internal/app_gtk.h"
#include "framework/internal/gl_drivers.h"
#include "framework/ui_thread.h"
#include "platform/compositing.h"

#include "base/verify.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>

namespace framework {

struct Builder::Parts {
    internal::AppParts app;
};

Builder::Builder() : m_parts(std::make_unique<Parts>())
{
}

Builder::~Builder() = default;

StateManager& Builder::state()
{
    VERIFY(m_parts);
    return *m_parts->app.state;
}

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin)
{
    VERIFY(m_parts);
    VERIFY(!is_reserved_plugin_name(plugin->name()));
    for (auto const& registered : m_parts->app.plugins)
        VERIFY(registered->name() != plugin->name());
    m_parts->app.plugins.push_back(std::move(plugin));
    return *this;
}

Builder& Builder::invoke_handler(InvokeHandler handler)
{
    VERIFY(m_parts);
    m_parts->app.invoke_handler = std::move(handler);
    return *this;
}

Builder& Builder::setup(SetupHook hook)
{
    VERIFY(m_parts);
    m_parts->app.setup = std::move(hook);
    return *this;
}

Builder& Builder::on_window_event(WindowEventHandler handler)
{
    VERIFY(m_parts);
    m_parts->app.window_handlers.push_back(std::move(handler));
    return *this;
}

// The engine's older renderer costs less start-up time and memory on X11 than its DMA-BUF
// renderer, but blends every repainted area over what the view showed before. On a compositing
// desktop the translucent pixels of a transparent window (a soft shadow, smoothed corners) then
// darken with each repaint, an animation's every frame; without compositing such a window is cut
// to its opaque part.
static bool needs_dmabuf_renderer(Context const& context)
{
    bool has_transparent_window = std::ranges::any_of(
        context.windows, [](WindowDefinition const& window) { return window.transparent; });
    return has_transparent_window && platform::is_screen_composited();
}

Result<App*> Builder::build(Context context, int argc, char** argv)
{
    VERIFY(m_parts);
    // Set before GTK and WebKit start any thread of their own.
    bool const dmabuf_renderer = needs_dmabuf_renderer(context);
    if (!dmabuf_renderer) {
        setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
        internal::keep_gl_drivers_out_of_this_process();
    }
    // With the older renderer the program draws no GL of its own (the web process renders in its
    // own process), and looking for GL visuals loads the whole GL driver when GTK starts. Only
    // for this start: the programs it starts (a file manager) keep their GL.
    bool const gl_disabled_here = !dmabuf_renderer && std::getenv("GDK_GL") == nullptr;
    if (gl_disabled_here)
        setenv("GDK_GL", "disable", 1);
    gdk_set_allowed_backends("x11");
    bool const started = gtk_init_check(&argc, &argv);
    if (gl_disabled_here)
        unsetenv("GDK_GL");
    if (!started)
        return fail("GTK could not open the X display");
    // The windows' WM_CLASS is the application identifier, which desktop launchers name as
    // their StartupWMClass, so that a launcher and the windows it opened group together. Set
    // after the start: GTK's start sets the class from the program name.
    if (!context.identifier.empty())
        gdk_set_program_class(context.identifier.c_str());
    mark_ui_thread();
    // Positions and sizes are physical pixels throughout.
    gdk_x11_display_set_window_scale(gdk_display_get_default(), 1);

    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    auto parts = std::move(m_parts->app);
    m_parts.reset();
    // Never destroyed: the application lasts until the process ends.
    auto* app = new internal::AppGtk(std::move(context), std::move(parts), std::move(arguments));
    TRY(app->start());
    return app;
}

} // namespace framework
