#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace codec {

enum class ImageFormat {
    Png,
    Jpeg,
    Gif,
    WebP,
    Tiff,
    Dds,
    Bmp,
    Ico,
    Hdr,
    Avif,
    OpenExr,
    Qoi,
    Pnm,
    Farbfeld,
};

// "Png", "Jpeg", "Gif", "WebP", "Tiff", "Dds", "Bmp", "Ico", "Hdr", "Avif", "OpenExr", "Qoi",
// "Pnm", "Farbfeld".
std::string_view format_name(ImageFormat format);

// Recognises a file by its leading signature, looking at no more than its first 16 bytes. The
// signatures are tried in a fixed order and the first that fits wins; nothing when none fits.
std::optional<ImageFormat> detect_format(std::span<std::uint8_t const> file);

// "The image format could not be determined"
std::string unknown_format_text();

// "The image format {name} is not supported"
std::string unsupported_format_text(ImageFormat format);

} // namespace codec
