#pragma once

#include <X11/Xlib.h>

namespace e2e {

// Opens DISPLAY for the harness. Requests on windows that vanish while the test looks at them
// (BadWindow and the like) are answered with an error that the harness ignores instead of
// ending the test program. Null when the display cannot be opened.
Display* open_test_display();

} // namespace e2e
