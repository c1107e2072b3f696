#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tools {

// The policy source that allows exactly this script or style: "'sha256-" + the standard base64
// text (with padding) of its SHA-256 digest + "'", 53 characters.
std::string sha256_policy_source(std::span<std::uint8_t const> bytes);

} // namespace tools
