/*
 * Answers the framework's own event and window commands from a page, before any plug-in is asked.
 * Listener changes go to the window's ListenerRegistry, and the window commands act on the window
 * directly. Each call handled here is answered here, so the caller must not answer it again.
 */
#include "framework/internal/core_commands.h"

#include "framework/internal/window_gtk.h"

namespace framework::internal {

struct Listener {
    std::string event;
    std::int64_t id;
};

// The page API names the listener's id "handler" when it listens and "eventId" when it stops.
static Result<Listener> listener_argument(Invocation const& invocation, std::string_view id_key)
{
    // A missing or mistyped argument ends here with its failure, which the caller sends back to
    // the page as the answer.
    auto event = TRY(invocation.string_argument("event"));
    auto id = TRY(invocation.integer_argument(id_key));
    return Listener { std::move(event), id };
}

static Result<Json> listen(WindowGtk& window, Invocation const& invocation)
{
    auto listener = TRY(listener_argument(invocation, "handler"));
    // The ids are kept in a set, so registering the same id for an event twice changes nothing.
    window.listeners().add(listener.event, listener.id);
    return Json(nullptr);
}

static Result<Json> unlisten(WindowGtk& window, Invocation const& invocation)
{
    auto listener = TRY(listener_argument(invocation, "eventId"));
    window.listeners().remove(listener.event, listener.id);
    return Json(nullptr);
}

bool handle_core_command(PluginCommand const& command, WindowGtk& window, Invocation& invocation)
{
    // Both the group and the command name must match; any other pair falls through to false, which
    // lets the caller route it to a plug-in.
    if (command.plugin == "event" && command.command == "listen") {
        invocation.answer(listen(window, invocation));
        return true;
    }
    if (command.plugin == "event" && command.command == "unlisten") {
        invocation.answer(unlisten(window, invocation));
        return true;
    }
    if (command.plugin == "window" && command.command == "start_dragging") {
        // The call resolves with null at once, without waiting for the drag or the maximize to
        // finish.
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
