#pragma once

#include <functional>

namespace installer::wizard {

using UiTask = std::move_only_function<void()>;

// Queues task to run on the UI thread's main loop (the default main context), also when called
// on the UI thread itself: it then runs after the current event.
void post_to_ui(UiTask task);

// Runs work on a thread of its own while the UI thread's main loop keeps serving the windows,
// and returns once work has returned. Call on the UI thread.
void run_beside_ui(std::move_only_function<void()> work);

} // namespace installer::wizard
