// Feeds arbitrary input to decode_image_data. The first byte picks the path: odd sends the rest
// as the image text itself (the base64 rules), even sends the base64 of the rest (the decoders).
// Whatever it is given must not crash it, a text it accepts must be canonical base64, and an image
// it decodes must hold its pixels and survive the PNG writer unchanged.
#include "app/image_data.h"

#include "codec/base64.h"
#include "codec/png_decode.h"
#include "codec/png_encode.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

static void check_image(codec::Image const& image)
{
    auto size = codec::pixel_data_size(image.width(), image.height(), image.color_type(),
                                       image.bit_depth());
    if (!size || *size != image.samples().size())
        std::abort();
    if (*size > 1 << 20)
        return;
    auto png = codec::encode_png(image.view());
    if (!png)
        std::abort();
    auto decoded = codec::decode_png(*png, UINT64_MAX);
    if (!decoded || decoded->color_type() != image.color_type() ||
        decoded->bit_depth() != image.bit_depth() ||
        !std::ranges::equal(decoded->samples(), image.samples()))
        std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::span<std::uint8_t const> rest(data + 1, size - 1);
    std::string text;
    if (data[0] & 1) {
        text.assign(reinterpret_cast<char const*>(rest.data()), rest.size());
        auto bytes = codec::base64_decode(text);
        if (bytes && codec::base64_encode(*bytes) != text)
            std::abort();
    } else {
        text = codec::base64_encode(rest);
    }
    auto image = quillmark::decode_image_data(text);
    if (image)
        check_image(*image);
    return 0;
}
