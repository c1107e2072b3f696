#include "app/manifest/manifest.h"

#include "framework/core_access_grant.h"

#include "embedded/quillmark_embedded_pages.h"
#include "quillmark_icon_png.h"

#include <array>

namespace quillmark::manifest {

std::string security_policy()
{
    return "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
           "img-src 'self' data: blob:; connect-src ipc: "
        + std::string(framework::ipc_origin()) + "; object-src 'none'; frame-src 'none'";
}

static framework::WindowDefinition settings_window()
{
    framework::WindowDefinition window;
    window.label = main_window;
    window.url = "index.html";
    window.title = product_name;
    window.width = 440;
    window.height = 465;
    window.resizable = false;
    window.transparent = true;
    // The page's card: 6 px inside the window edge, corners of 16 px.
    window.uncomposited_shape = framework::UncompositedShape { .margin = 6, .corner_radius = 16 };
    window.visible = false;
    window.decorations = false;
    window.shadow = false;
    window.always_on_top = false;
    window.skip_taskbar = false;
    window.focus = true;
    return window;
}

// Its manifest size is never seen: the capture flow places it over the virtual desktop first.
// Its page is never zoomed, on a desktop with scaled text too: one canvas pixel of the capture
// stays on one screen pixel, so the selection, its label and the export are the screen's pixels.
static framework::WindowDefinition editor_window_definition()
{
    framework::WindowDefinition window;
    window.label = editor_window;
    window.url = "editor.html";
    window.title = std::string(product_name) + " — редактор";
    window.width = 800;
    window.height = 600;
    window.page_scale = framework::PageScale::ScreenPixels;
    window.resizable = false;
    window.transparent = false;
    window.visible = false;
    window.decorations = false;
    window.shadow = false;
    window.always_on_top = true;
    window.skip_taskbar = true;
    window.focus = true;
    // Sized over the virtual desktop, it covers every monitor whatever the window manager.
    window.unmanaged = true;
    return window;
}

// The update server's release manifest and the key its packages are signed with; both can be
// replaced through the environment (see the services' settings).
static framework::Json updater_entry()
{
    return {
        { "endpoints", { "https://updates.tessaranvik.tech/updates/latest.json" } },
        { "pubkey",
          "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNDJGQ0FGQjZEQjUyRkU3RApSV1I5L2xMYnRxLzhR"
          "Z2Q5YnJzSXl0T3RsaGlFV05rNWVocmlBdUxZUU41RGZoMVN1T25iT2lwcwo=" },
        { "windows", { { "installMode", "quiet" } } },
    };
}

framework::Context create_main_context()
{
    framework::Context context;
    context.identifier = identifier;
    context.package = {
        .product_name = std::string(product_name),
        .version = std::string(version),
        .authors = {},
        .description = {},
        .package_name = std::string(package_name),
    };
    context.windows = { settings_window(), editor_window_definition() };
    context.security_policy = security_policy();
    context.pages = &embedded_pages;
    constexpr std::array<std::string_view, 2> granted_windows { editor_window, main_window };
    context.access = std::make_shared<framework::AccessTable const>(
        framework::core_default_access_table(granted_windows));
    context.plugin_config = { { "updater", updater_entry() } };
    auto icon = quillmark_icon_png();
    context.icon_png.assign(icon.begin(), icon.end());
    return context;
}

}
