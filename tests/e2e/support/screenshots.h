#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

// Pictures of the screen for a person to review, in the build's e2e-artifacts folder, named
// after the running test: "<Suite>.<Test>-<label>.png".
namespace e2e {

// The whole screen (import -window root). None when import failed; the test then fails.
std::optional<std::filesystem::path> save_screenshot(std::string_view label);
// One window, by its X id; it must be on the screen.
std::optional<std::filesystem::path> save_window_screenshot(unsigned long window,
                                                            std::string_view label);

} // namespace e2e
