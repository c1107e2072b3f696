#pragma once

#include <string>
#include <string_view>

namespace codec::internal {

// "Format error decoding Bmp: {detail}"
std::string bmp_error(std::string_view detail);

// The error of pixel data that ends before the image does.
std::string bmp_truncated_error();

} // namespace codec::internal
