/*
 * Chooses a decoder by the file's signature and passes the budget through. Recognised formats
 * without a decoder here fail with their name.
 */
#include "codec/decode.h"

#include "codec/bmp_decode.h"
#include "codec/format.h"
#include "codec/jpeg_decode.h"
#include "codec/png_decode.h"

namespace codec {

Result<Image> decode_image(std::span<std::uint8_t const> file, std::uint64_t budget)
{
    auto format = detect_format(file);
    if (!format)
        return fail(unknown_format_text());
    switch (*format) {
    case ImageFormat::Png:
        return decode_png(file, budget);
    case ImageFormat::Jpeg:
        return decode_jpeg(file, budget);
    case ImageFormat::Bmp:
        return decode_bmp(file, budget);
    // Every recognised format except PNG, JPEG and BMP reaches this case.
    default:
        return fail(unsupported_format_text(*format));
    }
}

} // namespace codec
