#pragma once

#include <functional>

namespace framework {

using UiTask = std::move_only_function<void()>;

// Records the calling thread as the UI thread (the thread that runs the GLib main loop). It
// takes the default main context for good, so tasks posted from other threads are queued even
// before the loop runs. Marking a second thread while the first holds the context is a
// programming error.
void mark_ui_thread();

// True on the thread recorded by mark_ui_thread().
bool on_ui_thread();

// Runs task on the UI thread: at once when called there, otherwise queued to the main loop.
void post_to_ui(UiTask task);

// Always queues task to the main loop, also when called on the UI thread.
void defer_to_ui(UiTask task);

// Queues task to the main loop behind everything else that is ready there (input, answers from
// other processes, timers): for long work that should not hold those up.
void defer_to_ui_when_idle(UiTask task);
}
