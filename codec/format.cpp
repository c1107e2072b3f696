/*
 * Identifies an image format from fixed leading byte patterns and names formats for error texts.
 * detect_format tries the signatures table in order against at most the file's first 16 bytes.
 * fits compares one row, treating -1 as a wildcard. format_name and the two text functions build
 * the messages that decode_image returns on failure.
 */
#include "codec/format.h"

#include "base/verify.h"

#include <algorithm>

namespace codec {

namespace {

// A signature byte of -1 matches any byte.
struct Signature {
    // Held as int so that the wildcard -1 can sit beside byte values 0 to 255.
    std::initializer_list<int> bytes;
    ImageFormat format;
};

} // namespace

// A byte widened to int lies between 0 and 255 and never equals this value, so fits has to test
// for it explicitly.
static constexpr int any = -1;

// Order matters: the first row that fits decides.
static Signature const signatures[] = {
    { { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A }, ImageFormat::Png },
    { { 0xFF, 0xD8, 0xFF }, ImageFormat::Jpeg },
    { { 'G', 'I', 'F', '8', '9', 'a' }, ImageFormat::Gif },
    { { 'G', 'I', 'F', '8', '7', 'a' }, ImageFormat::Gif },
    { { 'R', 'I', 'F', 'F', any, any, any, any, 'W', 'E', 'B', 'P' }, ImageFormat::WebP },
    { { 0x4D, 0x4D, 0x00, 0x2A }, ImageFormat::Tiff },
    { { 0x49, 0x49, 0x2A, 0x00 }, ImageFormat::Tiff },
    { { 'D', 'D', 'S', ' ' }, ImageFormat::Dds },
    { { 'B', 'M' }, ImageFormat::Bmp },
    { { 0x00, 0x00, 0x01, 0x00 }, ImageFormat::Ico },
    { { '#', '?', 'R', 'A', 'D', 'I', 'A', 'N', 'C', 'E' }, ImageFormat::Hdr },
    { { 0x00, 0x00, any, any, 'f', 't', 'y', 'p', 'a', 'v', 'i', 'f' }, ImageFormat::Avif },
    { { 0x76, 0x2F, 0x31, 0x01 }, ImageFormat::OpenExr },
    { { 'q', 'o', 'i', 'f' }, ImageFormat::Qoi },
    { { 'P', '1' }, ImageFormat::Pnm },
    { { 'P', '2' }, ImageFormat::Pnm },
    { { 'P', '3' }, ImageFormat::Pnm },
    { { 'P', '4' }, ImageFormat::Pnm },
    { { 'P', '5' }, ImageFormat::Pnm },
    { { 'P', '6' }, ImageFormat::Pnm },
    { { 'P', '7' }, ImageFormat::Pnm },
    { { 'f', 'a', 'r', 'b', 'f', 'e', 'l', 'd' }, ImageFormat::Farbfeld },
};

// Data shorter than a signature never fits it, so truncated or empty data gives no format instead
// of a partial match.
static bool fits(Signature const& signature, std::span<std::uint8_t const> head)
{
    if (head.size() < signature.bytes.size())
        return false;
    return std::equal(
        signature.bytes.begin(), signature.bytes.end(), head.begin(),
        [](int expected, std::uint8_t actual) { return expected == any || expected == actual; });
}

std::optional<ImageFormat> detect_format(std::span<std::uint8_t const> file)
{
    // 16 bytes covers the longest signatures, which have 12 bytes. Shorter files are compared as
    // they are.
    auto head = file.first(std::min<std::size_t>(file.size(), 16));
    for (auto const& signature : signatures) {
        if (fits(signature, head))
            return signature.format;
    }
    return std::nullopt;
}

std::string_view format_name(ImageFormat format)
{
    switch (format) {
    case ImageFormat::Png:
        return "Png";
    case ImageFormat::Jpeg:
        return "Jpeg";
    case ImageFormat::Gif:
        return "Gif";
    case ImageFormat::WebP:
        return "WebP";
    case ImageFormat::Tiff:
        return "Tiff";
    case ImageFormat::Dds:
        return "Dds";
    case ImageFormat::Bmp:
        return "Bmp";
    case ImageFormat::Ico:
        return "Ico";
    case ImageFormat::Hdr:
        return "Hdr";
    case ImageFormat::Avif:
        return "Avif";
    case ImageFormat::OpenExr:
        return "OpenExr";
    case ImageFormat::Qoi:
        return "Qoi";
    case ImageFormat::Pnm:
        return "Pnm";
    case ImageFormat::Farbfeld:
        return "Farbfeld";
    }
    // Reached only for a value that is none of the enumerators.
    VERIFY_NOT_REACHED();
}

std::string unknown_format_text()
{
    return "The image format could not be determined";
}

std::string unsupported_format_text(ImageFormat format)
{
    // The name comes from format_name, so each enumerator gets a distinct message.
    return "The image format " + std::string(format_name(format)) + " is not supported";
}

} // namespace codec
