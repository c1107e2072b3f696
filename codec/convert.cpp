/*
 * Converts a decoded image to 8-bit RGB or RGBA. convert_to returns an image already in the target
 * form as it is. Otherwise it allocates a new image, and convert_pixels fills it pixel by pixel,
 * reducing 16-bit samples through sample_at.
 */
#include "codec/convert.h"

namespace codec {

// 16-bit samples are big-endian. (value + 128) / 257 rounds to 8 bits, so 65535 gives 255 and
// 0x8080 gives 128.
static std::uint8_t sample_at(std::uint8_t const* samples, std::size_t index, BitDepth depth)
{
    if (depth == BitDepth::Eight)
        return samples[index];
    unsigned value = (unsigned(samples[2 * index]) << 8) | samples[2 * index + 1];
    return std::uint8_t((value + 128) / 257);
}

// Writes each pixel as gray or R, G, B, then alpha when the target has it.
static void convert_pixels(ImageView source, Image& target)
{
    auto const source_channels = channel_count(source.color_type);
    auto const has_alpha =
        source.color_type == ColorType::GrayAlpha || source.color_type == ColorType::Rgba;
    auto const is_gray =
        source.color_type == ColorType::Gray || source.color_type == ColorType::GrayAlpha;
    auto const target_channels = channel_count(target.color_type());
    auto const pixels = std::size_t(source.width) * source.height;
    auto const* in = source.samples.data();
    auto* out = target.samples().data();
    for (std::size_t i = 0; i < pixels; ++i) {
        auto first = i * source_channels;
        auto r = sample_at(in, first, source.bit_depth);
        auto g = is_gray ? r : sample_at(in, first + 1, source.bit_depth);
        auto b = is_gray ? r : sample_at(in, first + 2, source.bit_depth);
        out[0] = r;
        out[1] = g;
        out[2] = b;
        // Alpha is the last sample of a GrayAlpha or Rgba pixel. When the source has none, the
        // target gets 255, which is opaque.
        if (target_channels == 4)
            out[3] = has_alpha ? sample_at(in, first + source_channels - 1, source.bit_depth) : 255;
        out += target_channels;
    }
}

static Result<Image> convert_to(Image image, ColorType target_type)
{
    // Returning the moved image here skips both allocation and copying.
    if (image.color_type() == target_type && image.bit_depth() == BitDepth::Eight)
        return image;
    auto target = TRY(Image::create(image.width(), image.height(), target_type, BitDepth::Eight));
    convert_pixels(image.view(), target);
    return target;
}

Result<Image> to_rgba8(Image image)
{
    return convert_to(std::move(image), ColorType::Rgba);
}

Result<Image> to_rgb8(Image image)
{
    return convert_to(std::move(image), ColorType::Rgb);
}

} // namespace codec
