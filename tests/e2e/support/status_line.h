#pragma once

#include "tests/e2e/support/x_windows.h"

namespace e2e {

// Whether the settings window shows the error box of its status line now: a good part of a box as
// wide as the card in the box's colour.
bool shows_an_error(WindowInfo const& window);

} // namespace e2e
