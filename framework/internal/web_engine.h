#pragma once

#include "base/result.h"

namespace framework::internal {

// The page engine (WebKitGTK with JavaScriptCore and libsoup) is not linked: it comes with some
// 150 libraries, and loading and relocating them before main() took longer than everything
// else up to the tray icon. The framework calls the engine's functions by their own names, which
// lead to the engine once it is loaded here; calling one before that ends the process.
//
// Loads the engine. Any thread; the first call does the work, later ones give its outcome.
// Fails with the loader's text.
Result<> load_web_engine();

} // namespace framework::internal
