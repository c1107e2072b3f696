#include "tests/e2e/support/x_connection.h"

#include <atomic>

namespace e2e {

namespace {

std::atomic<int> last_error = 0;

} // namespace

Display* open_test_display()
{
    // Another process's windows come and go between two requests of ours; the callers check
    // the status of each request.
    XSetErrorHandler([](Display*, XErrorEvent* event) {
        last_error = event->error_code;
        return 0;
    });
    return XOpenDisplay(nullptr);
}

int last_x_error()
{
    return last_error;
}

void clear_x_error()
{
    last_error = 0;
}

} // namespace e2e
