#pragma once

#include "framework/app.h"

namespace quillmark {

// Runs create_main_context on a thread of its own with an 8 MiB stack and waits for it. When
// that thread cannot be made the process ends with exit code 101 and the reason on standard
// error.
framework::Context build_context_on_startup_thread();

}
