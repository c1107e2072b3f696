#include "platform/compositing.h"

#include "tests/support/scoped_env.h"

// Before the X headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

// The session's Xvfb has no compositing manager until a client takes the screen's selection, as
// one does when it starts; it has none again once that client has gone.
TEST(Compositing, IsTheOwnershipOfTheScreensCompositingSelection)
{
    EXPECT_FALSE(platform::is_screen_composited());

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    ::Window owner = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, XInternAtom(display, "_NET_WM_CM_S0", False), owner, CurrentTime);
    XSync(display, False);
    EXPECT_TRUE(platform::is_screen_composited());
    XCloseDisplay(display);
    EXPECT_FALSE(platform::is_screen_composited());

    test::ScopedEnv environment;
    environment.set("DISPLAY", ":99999");
    EXPECT_FALSE(platform::is_screen_composited()) << "without a display";
}
