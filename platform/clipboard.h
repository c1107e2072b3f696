#pragma once

#include "base/result.h"

#include <cstdint>
#include <vector>

namespace platform {

// Puts an image on the desktop clipboard (the CLIPBOARD selection), offered in this order as
// "image/png" (png: a complete PNG file) and "image/bmp" (bmp: a complete BMP file). Other
// programs are served from the UI thread's main loop after the call returns, until the clipboard
// is replaced or the program ends; a clipboard manager may keep a copy. Call on the UI thread
// while the main loop runs. Fails with "The native clipboard is not accessible due to being held
// by another party." when the program cannot take the clipboard; its earlier contents then stay.
Result<> set_clipboard_image(std::vector<std::uint8_t> png, std::vector<std::uint8_t> bmp);

} // namespace platform
