#pragma once

#include "codec/image.h"

namespace codec {

// The standard conversion to 8-bit RGBA: gray is copied into R, G and B, a missing alpha is
// opaque, and 16-bit samples are rounded to the nearest 8-bit value. An image already in 8-bit
// RGBA is handed back unchanged. Fails with memory_limit_text() when the new pixels cannot be
// allocated.
Result<Image> to_rgba8(Image image);

// The standard conversion to 8-bit RGB: as to_rgba8, but alpha is dropped; colours keep their
// stored values and nothing is blended against a background.
Result<Image> to_rgb8(Image image);

} // namespace codec
