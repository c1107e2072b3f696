#pragma once

#include <X11/Xlib.h>

#include <vector>

namespace e2e {

// Opens DISPLAY for the harness. Requests on windows that vanish while the test looks at them
// (BadWindow and the like) are answered with an error that the harness notes (last_x_error)
// instead of ending the test program. Null when the display cannot be opened.
Display* open_test_display();

// The code of the last X error any harness connection received (BadAccess for a refused key
// grab), 0 when none since clear_x_error().
int last_x_error();
void clear_x_error();

// The 32-bit items of a property of the root window of that type; none when it has none.
std::vector<unsigned long> root_property(Display* display, char const* name, Atom type);

} // namespace e2e
