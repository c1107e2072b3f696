#pragma once

#include "base/result.h"
#include "platform/single_instance.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::internal {

// A hand-over travels as one frame: the magic "SIH1", the payload length (32-bit big endian),
// then the payload: the argument count, each argument and then the working directory, every
// text preceded by its 32-bit big-endian length. The receiver answers with one byte.
constexpr std::size_t handover_header_size = 8;
constexpr std::uint32_t handover_payload_limit = 1024 * 1024;
constexpr char handover_acknowledgement = '\x06';

// The whole frame; fails with "Hand-over too large" past the payload limit.
Result<std::string> encode_handover(Handover const& handover);

// The payload length announced by a frame header of handover_header_size bytes; fails for a
// wrong magic or a length over the limit.
Result<std::uint32_t> decode_handover_header(std::string_view header);

// Reads a payload exactly; fails when it is truncated, has bytes left over or lengths that do
// not fit.
Result<Handover> decode_handover_payload(std::string_view payload);

} // namespace platform::internal
