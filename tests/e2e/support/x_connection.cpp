/*
 * Opens harness connections to the X display and reads 32-bit properties of the root window. X
 * errors are recorded in one atomic code instead of ending the process.
 */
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

std::vector<unsigned long> root_property(Display* display, char const* name, Atom type)
{
    Atom actual_type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> items;
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, name, False),
                           0, 4096, False, type, &actual_type, &format, &count, &left,
                           &data) == Success &&
        data != nullptr && actual_type == type && format == 32) {
        // Xlib returns format-32 items as longs, so they are read as unsigned long. At most 4096
        // items are read.
        auto const* values = reinterpret_cast<unsigned long const*>(data);
        items.assign(values, values + count);
    }
    if (data != nullptr)
        XFree(data);
    return items;
}

} // namespace e2e
