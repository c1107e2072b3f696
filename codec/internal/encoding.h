#pragma once

#include "codec/format.h"

#include <string>
#include <string_view>

namespace codec::internal {

// "Format error encoding {format name}: {detail}"
std::string encoding_error_text(ImageFormat format, std::string_view detail);

} // namespace codec::internal
