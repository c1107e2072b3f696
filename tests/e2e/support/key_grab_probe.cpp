#include "tests/e2e/support/key_grab_probe.h"

// Before the X headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include "tests/e2e/support/x_connection.h"

namespace e2e {

bool is_key_free(std::string const& keysym, unsigned modifiers)
{
    Display* display = open_test_display();
    if (display == nullptr) {
        ADD_FAILURE() << "the X display could not be opened";
        return false;
    }
    auto keycode = XKeysymToKeycode(display, XStringToKeysym(keysym.c_str()));
    EXPECT_NE(keycode, 0) << "no key for " << keysym;
    Window root = DefaultRootWindow(display);
    clear_x_error();
    XGrabKey(display, keycode, modifiers, root, False, GrabModeAsync, GrabModeAsync);
    XSync(display, False);
    bool free = last_x_error() == 0;
    XUngrabKey(display, keycode, modifiers, root);
    XCloseDisplay(display);
    return free;
}

} // namespace e2e
