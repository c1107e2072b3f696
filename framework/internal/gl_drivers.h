#pragma once

namespace framework::internal {

// With the engine's older renderer this process draws no GL, yet before the engine starts a web
// process it asks the GL driver which device the display is on, which loads the whole driver
// here (some 20 MiB with its compiler). Called before any other thread runs, this lets the GL
// library find no driver for this process, so that the answer is "none", as on a display without
// a GPU; the processes started later find theirs.
void keep_gl_drivers_out_of_this_process();

} // namespace framework::internal
