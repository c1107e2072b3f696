/*
 * Tests decode_image_data, which turns base64 image text into a decoded image or an error string.
 * Helpers build PNG text either from a real gradient image or from a header with a near-empty data
 * stream, and error_of reduces a result to its error or "decoded". The cases cover a length limit
 * checked before decoding, strict base64 with no prefix, whitespace or missing padding, formats
 * that are recognised but refused, and the pixel-memory budget at its exact edge.
 */
#include "app/image_data.h"

#include "codec/base64.h"
#include "codec/png_encode.h"

#include "tests/unit/codec/test_images.h"

#include <gtest/gtest.h>

#include <memory>

using codec::BitDepth;
using codec::ColorType;

static std::string image_text_of_png(std::uint32_t width, std::uint32_t height)
{
    auto image =
        test::make_image(width, height, ColorType::Rgba, BitDepth::Eight, test::Content::Gradient);
    return codec::base64_encode(codec::encode_png(image.view()).value());
}

// A PNG that has a header and no pixel data: cheap to build at any size.
static std::string image_text_of_header_only_png(std::uint32_t width, std::uint32_t height)
{
    // PNG colour type 6 at bit depth 8 is RGBA; the zlib stream holds a single zero byte, far less
    // than any row needs, so only the header drives the size checks.
    return codec::base64_encode(
        test::build_png(width, height, 8, 6, test::deflate_zlib(std::vector<std::uint8_t> { 0 })));
}

static std::string error_of(std::string_view text)
{
    auto image = quillmark::decode_image_data(text);
    return image ? "decoded" : image.error();
}

TEST(DecodeImageData, DecodesTheImageTextOfAPng)
{
    auto image = quillmark::decode_image_data(image_text_of_png(7, 3));
    ASSERT_TRUE(image.has_value()) << image.error();
    EXPECT_EQ(image->width(), 7u);
    EXPECT_EQ(image->height(), 3u);
    EXPECT_EQ(image->color_type(), ColorType::Rgba);
    EXPECT_EQ(image->bit_depth(), BitDepth::Eight);
}

TEST(DecodeImageData, ChecksTheLengthBeforeAnythingElse)
{
    // Only the first bytes are ever set or read, so the untouched rest costs no memory.
    std::unique_ptr<char[]> text(new char[quillmark::max_image_text_length + 1]);
    // Eight '!' characters are enough for the error to point at offset 0; 33 is the character code
    // of '!'.
    std::fill(text.get(), text.get() + 8, '!');
    // One character over the maximum gets the size error without a byte being decoded; at exactly
    // the maximum the length passes and base64 fails on the first '!'.
    EXPECT_EQ(error_of({ text.get(), quillmark::max_image_text_length + 1 }),
              "Снимок слишком большой");
    EXPECT_EQ(error_of({ text.get(), quillmark::max_image_text_length }),
              "Invalid symbol 33, offset 0.");
}

TEST(DecodeImageData, RefusesTextThatIsNotStrictBase64)
{
    // A PNG whose text ends in padding, for the stripped "=".
    std::string text;
    // Base64 text only ends in '=' when the byte count is not a multiple of three, so the width
    // grows until the encoded PNG's length gives padding.
    for (std::uint32_t width = 1; text.empty() || text.back() != '='; ++width)
        text = image_text_of_png(width, 4);
    auto stripped = text.substr(0, text.size() - 1);

    struct Case {
        char const* name;
        std::string text;
        std::string error;
    };
    Case const cases[] = {
        { "data URL", "data:image/png;base64," + text, "Invalid symbol 58, offset 4." },
        { "trailing line feed", text + "\n",
          "Invalid symbol 10, offset " + std::to_string(text.size()) + "." },
        { "stripped padding", stripped, "Invalid padding" },
        { "empty", "", "The image format could not be determined" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(error_of(c.text), c.error);
    }
}

TEST(DecodeImageData, NamesFormatsItDoesNotDecode)
{
    using namespace std::string_view_literals;
    EXPECT_EQ(
        error_of(codec::base64_encode(test::as_bytes("GIF89a\x01\x00\x01\x00\x80\x00\x00"sv))),
        "The image format Gif is not supported");
    EXPECT_EQ(
        error_of(codec::base64_encode(test::as_bytes("RIFF\x24\x00\x00\x00WEBPVP8 \x18\x00"sv))),
        "The image format WebP is not supported");
    EXPECT_EQ(error_of(codec::base64_encode(test::as_bytes("not an image"sv))),
              "The image format could not be determined");
}

TEST(DecodeImageData, AllowsPixelDataOfExactly512MiB)
{
    // 16384 × 8192 RGBA pixels are exactly 536,870,912 bytes: the budget passes, and decoding
    // then stops at the missing rows. One more column is over the budget.
    EXPECT_EQ(error_of(image_text_of_header_only_png(16384, 8192)),
              "Format error decoding Png: Not enough image data");
    // 16385 × 8192 × 4 is 536,903,680 bytes, 32,768 over the budget, so the limit is refused from
    // the header alone, before any pixel data is needed.
    EXPECT_EQ(error_of(image_text_of_header_only_png(16385, 8192)), "Memory limit exceeded");
}
