#pragma once

#include "base/result.h"

namespace framework::internal {

// The page engine (WebKitGTK with JavaScriptCore and libsoup) is not linked: it comes with some
// 150 libraries, and loading and relocating them before main() took longer than everything
// else up to the tray icon. The framework calls the engine's functions by their own names, which
// lead to the engine once it is loaded here; calling one before that ends the process.
//
// Loads the engine, and checks with platform::check_webkit_runtime() that it can make its web
// processes. Any thread; the first call does the work, later ones give its outcome. Fails with
// platform::webkit_load_failure_text() of the loader's reason, the check's text, or "The page
// engine lacks {function}".
Result<> load_web_engine();

} // namespace framework::internal
