#pragma once

#include <gio/gio.h>

#include <functional>

namespace platform::internal {

struct DbusMethod {
    char const* destination;
    char const* path;
    char const* interface;
    char const* name;
};

// Calls a method without waiting. answered runs on the caller's main context with whether a
// reply (not an error) came; once cancellable is cancelled it never runs, so that it may
// capture an object that is going away.
void call_unless_cancelled(GDBusConnection* bus, DbusMethod const& method, GVariant* parameters,
                           GCancellable* cancellable, std::function<void(bool replied)> answered);

} // namespace platform::internal
