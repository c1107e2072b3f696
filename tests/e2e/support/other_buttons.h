#pragma once

#include "tests/e2e/support/x_windows.h"

#include <array>

// Clicks of the buttons other than the primary one, and whether a page showed anything of them.
namespace e2e {

// A place in a window, in its own pixels from its top-left corner.
struct Place {
    int x = 0;
    int y = 0;
};

// The buttons that activate nothing on a page: the middle one and the right one.
inline constexpr std::array other_buttons { 2, 3 };

// Rests the pointer on anchor, clicks the button at target, rests the pointer on anchor again,
// and waits until the window shows exactly what it showed before the click. The anchor or the
// target has a hover look, so that the window can look as before only once its page has taken
// the click and the move after it. Whether it did; when not (the click switched, opened, moved
// or hid something), the test fails.
bool click_shows_nothing(WindowInfo const& window, Place target, Place anchor, int button);

// Moves the pointer to the place in the window, as move_pointer does to root coordinates.
void point_at(WindowInfo const& window, Place place);

} // namespace e2e
