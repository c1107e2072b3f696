#include "framework/internal/core_commands.h"

#include "framework/internal/window_gtk.h"

namespace framework::internal {

static Result<Json> listen(WindowGtk& window, Invocation const& invocation)
{
    auto event = TRY(invocation.string_argument("event"));
    auto handler = TRY(invocation.integer_argument("handler"));
    window.listeners().add(event, handler);
    return Json(nullptr);
}

static Result<Json> unlisten(WindowGtk& window, Invocation const& invocation)
{
    auto event = TRY(invocation.string_argument("event"));
    auto handler = TRY(invocation.integer_argument("eventId"));
    window.listeners().remove(event, handler);
    return Json(nullptr);
}

bool handle_core_command(PluginCommand const& command, WindowGtk& window, Invocation& invocation)
{
    if (command.plugin == "event" && command.command == "listen") {
        invocation.answer(listen(window, invocation));
        return true;
    }
    if (command.plugin == "event" && command.command == "unlisten") {
        invocation.answer(unlisten(window, invocation));
        return true;
    }
    if (command.plugin == "window" && command.command == "start_dragging") {
        window.start_dragging();
        invocation.resolve(nullptr);
        return true;
    }
    if (command.plugin == "window" && command.command == "internal_toggle_maximize") {
        window.toggle_maximize();
        invocation.resolve(nullptr);
        return true;
    }
    return false;
}

} // namespace framework::internal
