#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

namespace e2e {

using namespace std::chrono_literals;

// Waits (a bounded poll) until the folder holds a regular file that is not empty, and gives the
// first by name. On time-out the test fails and the result is none. A file that its writer has
// not finished can show here: read it with a check of its own (an image that decodes).
std::optional<std::filesystem::path> wait_for_file_in(std::filesystem::path const& folder,
                                                      std::chrono::milliseconds limit = 30s);

} // namespace e2e
