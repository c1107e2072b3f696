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

// The buttons that activate nothing on a page: the middle one, the right one, back and forward.
inline constexpr std::array other_buttons { 2, 3, 8, 9 };

// What follows the click: nothing, or Space and Enter, which activate whatever the click may
// have focused. Before the click the focus must be on nothing that they activate.
enum class AfterClick { Nothing, SpaceAndEnter };

// Rests the pointer on anchor, clicks the button at target (then presses the keys), rests the
// pointer on anchor again, and waits until the window shows exactly what it showed before the
// click. The anchor or the target has a hover look, so that the window can look as before only
// once its page has taken the click and the move after it. Whether it did; when not (the click
// switched, opened, moved or hid something, or focused what the keys then activated), the test
// fails.
bool click_shows_nothing(WindowInfo const& window, Place target, Place anchor, int button,
                         AfterClick after = AfterClick::Nothing);

// Moves the pointer to the place in the window, as move_pointer does to root coordinates.
void point_at(WindowInfo const& window, Place place);

} // namespace e2e
