#include "tests/e2e/support/x_connection.h"

namespace e2e {

Display* open_test_display()
{
    // Another process's windows come and go between two requests of ours; the callers check
    // the status of each request.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    return XOpenDisplay(nullptr);
}

} // namespace e2e
