#pragma once

#include "framework/app.h"

#include <functional>

namespace framework {

using ContextFactory = std::move_only_function<Context()>;

// Runs create on a thread of its own with an 8 MiB stack and waits for it. When that thread
// cannot be made the process ends with exit code 101 and "unable to create thread with 8MiB
// stack: <reason>" on standard error.
Context build_context_on_startup_thread(ContextFactory create);

} // namespace framework
