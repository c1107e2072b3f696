/*
 * Starts a D-Bus method call without waiting, and reports to a callback whether a reply came. The
 * callback is moved onto the heap as user data, and the completion lambda takes ownership back, so
 * it is freed however the call ends.
 */
#include "platform/internal/dbus_call.h"

#include <memory>

namespace platform::internal {

void call_unless_cancelled(GDBusConnection* bus, DbusMethod const& method, GVariant* parameters,
                           GCancellable* cancellable, std::function<void(bool replied)> answered)
{
    g_dbus_connection_call(
        bus, method.destination, method.path, method.interface, method.name, parameters, nullptr,
        G_DBUS_CALL_FLAGS_NONE, -1, cancellable,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::function<void(bool)>> answered(
                static_cast<std::function<void(bool)>*>(data));
            g_autoptr(GError) error = nullptr;
            g_autoptr(GVariant) reply =
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            // A cancelled call returns before the callback runs, so a callback that captures a
            // dying object is never reached.
            if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
                return;
            (*answered)(reply != nullptr);
        },
        new std::function<void(bool)>(std::move(answered)));
}

} // namespace platform::internal
