#pragma once

#include <string>
#include <string_view>

namespace tools {

// The policy source that allows exactly this script or style: "'sha256-" + the standard base64
// text (with padding) of its SHA-256 digest + "'", 53 characters.
std::string sha256_policy_source(std::string_view bytes);

} // namespace tools
