#pragma once

#include "codec/image.h"

#include "base/result.h"

#include <cstddef>
#include <string_view>

namespace quillmark {

// The longest image text a page may send, in bytes.
inline constexpr std::size_t max_image_text_length = 200'000'000;

// Turns the image text of a page (strict canonical base64 of a PNG, JPEG or BMP file) into the
// decoded image, in the colour type and sample depth the decoder produced. Reads nothing but its
// argument, so any thread may call it. Fails, in this order, with:
// - "Снимок слишком большой" when the text is longer than max_image_text_length, before
//   anything is decoded;
// - the base64 texts of codec::base64_decode ("Invalid symbol {}, offset {}.", "Invalid input
//   length: {}", "Invalid padding", "Invalid last symbol {}, offset {}.");
// - "The image format could not be determined" or "The image format {} is not supported";
// - "Memory limit exceeded" when the pixels would take more than 512 MiB, or
//   "Format error decoding {Png|Jpeg|Bmp}: {detail}" for a damaged file.
Result<codec::Image> decode_image_data(std::string_view text);

} // namespace quillmark
