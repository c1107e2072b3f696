#pragma once

#include <cstdint>
#include <span>

namespace quillmark {

// The editor page paints the capture under a veil of "#0007" (black at alpha 0x77); the engine
// blends each colour channel c of an opaque pixel to (c × 137) >> 8 (its 8-bit blend, checked
// against the page's own pixels). Turns packed R, G, B, A pixels in place into the same pixels
// under that veil in the X server's 32-bit order B, G, R, x.
void veil_for_server(std::span<std::uint8_t> pixels);

} // namespace quillmark
