/*
 * Tests detect_format, which maps the leading bytes of a file to an ImageFormat by matching
 * signatures, along with the texts for a format that is recognised but unsupported and for one
 * that cannot be determined. The cases cover the shortest head that still matches, heads cut short
 * or with one wrong byte, and the rule that an earlier signature wins when two both fit.
 */
#include "codec/format.h"

#include "tests/unit/codec/test_images.h"

#include <gtest/gtest.h>

using codec::ImageFormat;

TEST(Format, RecognisesEverySignature)
{
    using namespace std::string_view_literals;
    struct Case {
        std::string_view head;
        std::string_view name;
    };
    // Several heads are the minimum that matches: three bytes for Jpeg and two characters for each
    // of P1 to P7. The WebP and Avif rows depend on bytes beyond the first four, after a size
    // field whose value does not matter.
    Case const cases[] = {
        { "\x89PNG\r\n\x1a\n"sv, "Png" },
        { "\xff\xd8\xff\xe0"sv, "Jpeg" },
        { "\xff\xd8\xff"sv, "Jpeg" },
        { "GIF89a"sv, "Gif" },
        { "GIF87a\x01\x00"sv, "Gif" },
        { "RIFF\x1a\x00\x00\x00WEBPVP8 "sv, "WebP" },
        { "MM\x00\x2a"sv, "Tiff" },
        { "II\x2a\x00"sv, "Tiff" },
        { "DDS \x7c"sv, "Dds" },
        { "BM\x36\x00"sv, "Bmp" },
        { "\x00\x00\x01\x00\x01\x00"sv, "Ico" },
        { "#?RADIANCE\n"sv, "Hdr" },
        { "\x00\x00\x00\x1c"
          "ftypavif"sv,
          "Avif" },
        { "\x76\x2f\x31\x01"sv, "OpenExr" },
        { "qoif"sv, "Qoi" },
        { "P1\n"sv, "Pnm" },
        { "P2"sv, "Pnm" },
        { "P3"sv, "Pnm" },
        { "P4"sv, "Pnm" },
        { "P5"sv, "Pnm" },
        { "P6"sv, "Pnm" },
        { "P7"sv, "Pnm" },
        { "farbfeld\x00\x00"sv, "Farbfeld" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto format = codec::detect_format(test::as_bytes(c.head));
        ASSERT_TRUE(format.has_value());
        EXPECT_EQ(codec::format_name(*format), c.name);
    }
}

TEST(Format, FindsNothingWhenNoSignatureFits)
{
    using namespace std::string_view_literals;
    // Each head is a real signature cut short or changed in one place, such as GIF88a, P8, WEBQ in
    // place of WEBP, ftypavis in place of ftypavif, and farbfel missing its last letter.
    for (auto head : { ""sv, "\x89PNG\r\n\x1a"sv, "\xff\xd8"sv, "GIF88a"sv,
                       "RIFF\x1a\x00\x00\x00WEBQ"sv, "B"sv, "P8"sv, "P"sv,
                       "\x00\x00\x00\x1c"
                       "ftypavis"sv,
                       "farbfel"sv, "hello"sv }) {
        SCOPED_TRACE(head);
        EXPECT_FALSE(codec::detect_format(test::as_bytes(head)).has_value());
    }
}

TEST(Format, TakesTheFirstRowThatFits)
{
    // An Avif head whose first bytes are also an Ico head.
    using namespace std::string_view_literals;
    auto format = codec::detect_format(test::as_bytes("\x00\x00\x01\x00"
                                                      "ftypavif"sv));
    ASSERT_TRUE(format.has_value());
    // Getting Ico shows that the Ico signature is checked before Avif and that detection returns
    // the first match.
    EXPECT_EQ(*format, ImageFormat::Ico);
}

TEST(Format, NamesTheUnsupportedFormat)
{
    // The unsupported-format text embeds the same names that format_name returns, with the same
    // capitalisation, such as "Gif" and "WebP".
    EXPECT_EQ(codec::unsupported_format_text(ImageFormat::Gif),
              "The image format Gif is not supported");
    EXPECT_EQ(codec::unsupported_format_text(ImageFormat::WebP),
              "The image format WebP is not supported");
    EXPECT_EQ(codec::unknown_format_text(), "The image format could not be determined");
}
