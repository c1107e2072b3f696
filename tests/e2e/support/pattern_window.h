#pragma once

#include "tests/e2e/support/image.h"

namespace e2e {

// Known pixels on the screen: a window of the test process itself, placed by itself
// (override-redirect, above the windows mapped before it) and filled with pattern(), in the
// colours nearest to it that the screen shows exactly (see test::ExactColours; at 24 bits the
// pattern itself). The X server repaints it from a pixmap, so it needs no event loop. It is on
// the screen, painted, once the constructor returns, and goes with the object. The test fails
// when it cannot be made.
class PatternWindow {
  public:
    PatternWindow(int x, int y, int width, int height);
    ~PatternWindow();
    PatternWindow(PatternWindow const&) = delete;
    PatternWindow& operator=(PatternWindow const&) = delete;

    // The colour of the pixel at column x and row y inside the window: each channel follows
    // another function of the position, so that a shift, a flip or swapped channels show.
    static Rgb pattern(int x, int y);

    unsigned long id() const { return m_window; }

  private:
    struct Connection;
    Connection* m_connection;
    unsigned long m_window = 0;
};

} // namespace e2e
