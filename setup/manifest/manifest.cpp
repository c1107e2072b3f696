/*
 * Fixes the setup program's window, content policy, page access and identity in a framework
 * Context. create_setup_context assembles it from the header's constants, the single window from
 * setup_window and the policy from security_policy. It keeps the embedded page table by pointer,
 * so the table must outlive the context.
 */
#include "setup/manifest/manifest.h"

#include "framework/core_access_grant.h"

#include "quillmark_setup_icon_png.h"

#include <array>

namespace quillmark_setup::manifest {

std::string security_policy()
{
    // connect-src lists ipc: and the framework's IPC origin and no other source; frames and
    // objects are refused outright.
    return "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
           "img-src 'self' data:; connect-src ipc: "
        + std::string(framework::ipc_origin()) + "; object-src 'none'; frame-src 'none'";
}

static framework::WindowDefinition setup_window()
{
    framework::WindowDefinition window;
    window.label = main_window;
    window.url = "setup.html";
    window.title = "Установка Quillmark";
    window.width = 460;
    window.height = 400;
    window.resizable = false;
    // Transparent, undecorated and shadowless, the window shows only what the page draws; the
    // uncomposited shape gives that 6 px margin and 16 px corners as window geometry.
    window.transparent = true;
    // The page's card: 6 px inside the window edge, corners of 16 px.
    window.uncomposited_shape = framework::UncompositedShape { .margin = 6, .corner_radius = 16 };
    window.visible = true;
    window.decorations = false;
    window.shadow = false;
    window.center = false;
    window.always_on_top = false;
    window.skip_taskbar = false;
    window.focus = true;
    return window;
}

framework::Context create_setup_context(framework::EmbeddedPageTable const& pages)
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
    context.windows = { setup_window() };
    context.security_policy = security_policy();
    // Stored as a pointer: the page table must outlive the context.
    context.pages = &pages;
    // The main program's grant, key for key: its "editor" pattern matches no window here.
    constexpr std::array<std::string_view, 2> granted_windows { "editor", main_window };
    context.access = std::make_shared<framework::AccessTable const>(
        framework::core_default_access_table(granted_windows));
    auto icon = quillmark_setup_icon_png();
    // The embedded icon bytes are copied into the context's own vector.
    context.icon_png.assign(icon.begin(), icon.end());
    return context;
}

} // namespace quillmark_setup::manifest
