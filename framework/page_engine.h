#pragma once

#include "base/result.h"

namespace framework {

// Loads the page engine now, on the calling thread. App::run() loads it on a worker once the
// setup hook has run, and an engine that does not load ends the process there; a program that
// counts an unusable engine among the failures of its own start-up loads it here first. Any
// thread; the first load does the work, later ones (run()'s too) give its outcome. Fails with
// "The page engine could not be loaded: {reason}" (the library does not open, or its
// web-process helper is missing) or "The page engine lacks {function}".
Result<> load_page_engine();

} // namespace framework
