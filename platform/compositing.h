#pragma once

namespace platform {

// Whether a compositing manager draws the default screen of the display that DISPLAY names: a
// client owns that screen's _NET_WM_CM_S<number> selection. False when no display can be opened.
// Asks through a connection of its own, opened and closed for the question.
bool is_screen_composited();

} // namespace platform
