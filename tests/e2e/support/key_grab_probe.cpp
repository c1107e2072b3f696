/*
 * Tests whether a global hotkey is taken by trying to grab it on the root window from a connection
 * of its own. A grab that raises an X error means that another client holds the key. KeyHolder
 * keeps such a grab on its own connection until release() or its destruction, so that a test can
 * play the competing program.
 */
#include "tests/e2e/support/key_grab_probe.h"

// Before the X headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include "tests/e2e/support/x_connection.h"

namespace e2e {

namespace {

unsigned keycode_of(Display* display, std::string const& keysym)
{
    auto keycode = XKeysymToKeycode(display, XStringToKeysym(keysym.c_str()));
    // A keysym that the keyboard map lacks gives keycode 0. This fails the test, but the function
    // still returns that keycode.
    EXPECT_NE(keycode, 0) << "no key for " << keysym;
    return keycode;
}

// Whether the server granted the grab.
bool grab(Display* display, unsigned keycode, unsigned modifiers)
{
    clear_x_error();
    XGrabKey(display, int(keycode), modifiers, DefaultRootWindow(display), False, GrabModeAsync,
             GrabModeAsync);
    // XSync waits for the server's reply, so that any error from the grab has arrived before
    // last_x_error is read.
    XSync(display, False);
    return last_x_error() == 0;
}

void ungrab(Display* display, unsigned keycode, unsigned modifiers)
{
    XUngrabKey(display, int(keycode), modifiers, DefaultRootWindow(display));
    XSync(display, False);
}

} // namespace

bool is_key_free(std::string const& keysym, unsigned modifiers)
{
    Display* display = open_test_display();
    if (display == nullptr) {
        ADD_FAILURE() << "the X display could not be opened";
        return false;
    }
    auto keycode = keycode_of(display, keysym);
    bool free = grab(display, keycode, modifiers);
    // Letting go at once leaves the key free for the program under test.
    ungrab(display, keycode, modifiers);
    XCloseDisplay(display);
    return free;
}

KeyHolder::KeyHolder(std::string const& keysym, unsigned modifiers)
    : m_display(open_test_display()), m_modifiers(modifiers)
{
    if (m_display == nullptr) {
        ADD_FAILURE() << "the X display could not be opened";
        return;
    }
    m_keycode = keycode_of(m_display, keysym);
    m_holds = grab(m_display, m_keycode, m_modifiers);
}

KeyHolder::~KeyHolder()
{
    // Closing the connection also ends any grab it still holds, so release() is needed only to let
    // go earlier.
    if (m_display != nullptr)
        XCloseDisplay(m_display);
}

void KeyHolder::release()
{
    if (!m_holds)
        return;
    ungrab(m_display, m_keycode, m_modifiers);
    m_holds = false;
}

} // namespace e2e
