/*
 * Holds a second X connection so that key grabs can belong to a client other than the test's. grab
 * and ungrab use the display unchecked, so callers check connected() first.
 */
#pragma once

#include <X11/Xlib.h>

namespace test {

// Another X client, to hold grabs that are not ours.
class OtherClient {
  public:
    OtherClient() : m_display(XOpenDisplay(nullptr)) {}
    ~OtherClient()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    OtherClient(OtherClient const&) = delete;
    OtherClient& operator=(OtherClient const&) = delete;

    bool connected() const { return m_display != nullptr; }

    // Returns the X error code of the grab, 0 when granted.
    int grab(unsigned keycode, unsigned modifiers)
    {
        s_error = 0;
        auto old = XSetErrorHandler([](Display*, XErrorEvent* event) {
            s_error = event->error_code;
            return 0;
        });
        XGrabKey(m_display, static_cast<int>(keycode), modifiers, DefaultRootWindow(m_display),
                 False, GrabModeAsync, GrabModeAsync);
        // Syncing delivers any error from the grab, such as one for a key that another client
        // holds, before the old handler is restored.
        XSync(m_display, False);
        XSetErrorHandler(old);
        return s_error;
    }

    void ungrab(unsigned keycode, unsigned modifiers)
    {
        XUngrabKey(m_display, static_cast<int>(keycode), modifiers, DefaultRootWindow(m_display));
        XSync(m_display, False);
    }

  private:
    // Static because the error handler is a captureless function with no context argument.
    static inline int s_error = 0;
    Display* m_display;
};

} // namespace test
