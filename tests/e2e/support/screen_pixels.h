#pragma once

#include "tests/e2e/support/image.h"
#include "tests/e2e/support/x_windows.h"

#include <chrono>

#include <optional>

namespace e2e {

// What the screen shows in an area of the root window now, as the X server has it (XGetImage).
// None when it cannot be read; the test then fails.
std::optional<Image> read_screen(int x, int y, int width, int height);

// Waits (a bounded poll) until the window's area on the screen holds more than one colour: its
// page has painted. Whether it did; on time-out the test fails.
bool wait_for_painted(WindowInfo const& window, std::chrono::milliseconds limit = 30s);

// What the window's area shows now (read_screen over it).
std::optional<Image> read_window(WindowInfo const& window);

// Waits (a bounded poll) until the window's area shows something other than before. Whether it
// did; on time-out the test fails.
bool wait_for_change(WindowInfo const& window, Image const& before,
                     std::chrono::milliseconds limit = 30s);

// Waits until the window has painted (as above) and then shows the same pixels for quiet: its
// page has rendered what it loaded and its opening animation is over, so that its scripts take
// input. Whether it did; on time-out the test fails.
bool wait_for_page(WindowInfo const& window, std::chrono::milliseconds quiet = 400ms,
                   std::chrono::milliseconds limit = 30s);

} // namespace e2e
