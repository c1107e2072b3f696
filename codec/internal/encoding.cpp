/*
 * Formats encoding error texts as the format name followed by the detail.
 */
#include "codec/internal/encoding.h"

namespace codec::internal {

std::string encoding_error_text(ImageFormat format, std::string_view detail)
{
    return "Format error encoding " + std::string(format_name(format)) + ": " + std::string(detail);
}

} // namespace codec::internal
