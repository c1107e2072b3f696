#pragma once

#include <gdk/gdk.h>

#include <X11/Xlib.h>

namespace test {

// Counts the key presses the server sends for one key code, repeats included; added to the root
// window before the grabber's filter, it sees what the grabber then swallows.
class PressCounter {
  public:
    explicit PressCounter(unsigned keycode) : m_keycode(keycode)
    {
        gdk_window_add_filter(gdk_get_default_root_window(), &PressCounter::filter, this);
    }
    ~PressCounter()
    {
        gdk_window_remove_filter(gdk_get_default_root_window(), &PressCounter::filter, this);
    }
    int presses() const { return m_presses; }

  private:
    static GdkFilterReturn filter(GdkXEvent* native, GdkEvent*, gpointer self)
    {
        auto const& event = *static_cast<XEvent*>(native);
        auto& counter = *static_cast<PressCounter*>(self);
        if (event.type == KeyPress && event.xkey.keycode == counter.m_keycode)
            ++counter.m_presses;
        return GDK_FILTER_CONTINUE;
    }
    unsigned m_keycode;
    int m_presses = 0;
};

} // namespace test
