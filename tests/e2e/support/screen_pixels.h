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

} // namespace e2e
