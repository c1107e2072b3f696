#pragma once

#include "base/result.h"

#include <cstdint>
#include <span>

namespace platform {

// Fills buffer with bytes from the system's random source (getrandom). Fails with the
// system's text when the source cannot be read.
Result<> fill_random(std::span<std::uint8_t> buffer);

} // namespace platform
