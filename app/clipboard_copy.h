#pragma once

#include "framework/invocation.h"

namespace quillmark {

// Page command: puts the image text `data` (see decode_image_data) on the clipboard as one 8-bit
// RGBA image, offered as a PNG file and as a BMP file of the same pixels, and answers null.
// Rejects with the decoding text (the clipboard untouched), with "The image or the text that was
// about the be transferred to/from the clipboard could not be converted to the appropriate
// format." when the PNG cannot be made, with the bitmap's text, or with the clipboard's. UI
// thread.
void copy_image_command(framework::Invocation& invocation);

} // namespace quillmark
