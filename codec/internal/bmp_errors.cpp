/*
 * Builds the Bmp decoding error texts by passing a detail to the shared decoding error format.
 */
#include "codec/internal/bmp_errors.h"

#include "codec/internal/decoding.h"

namespace codec::internal {

std::string bmp_error(std::string_view detail)
{
    return decoding_error_text(ImageFormat::Bmp, detail);
}

std::string bmp_truncated_error()
{
    return bmp_error("the pixel data is truncated");
}

} // namespace codec::internal
