#pragma once

#include <jsc/jsc.h>

namespace framework::web_extension {

// PNG images for pages, in native code on every hardware thread: a page's own script took
// seconds for a screen-sized image, the engine's decoder half a second. Both run on the web
// process's main thread, as the page's scripts do, and throw the codec's text on failure.

// decodePng(bytes: Uint8Array) → {width, height, data: Uint8ClampedArray of RGBA rows}, for an
// 8-bit RGB or RGBA file (what ImageData takes).
JSCValue* decode_png(JSCValue* bytes);

// encodePng(rgba: Uint8ClampedArray, width, height) → the image text (base64) of a PNG file of
// the pixels, in bands that a reader can decode in parallel.
JSCValue* encode_png(JSCValue* rgba, int width, int height);

} // namespace framework::web_extension
