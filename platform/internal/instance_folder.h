#pragma once

#include "base/result.h"

#include <filesystem>
#include <string_view>

namespace platform::internal {

// The folder for the single-instance lock and socket: $XDG_RUNTIME_DIR when set, otherwise
// "/tmp/<identifier>-<uid>", created 0700, refused when it is not a private directory of ours.
Result<std::filesystem::path> instance_folder(std::string_view identifier);

// "Single-instance <what> failed: <os error text>"
std::string instance_os_failure_text(std::string_view what, int code);

} // namespace platform::internal
