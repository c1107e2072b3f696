/*
 * Checks codec::base64_encode and base64_decode with the standard alphabet and padding. Known
 * vectors and random data round-trip, and the decoder refuses any text that is not the canonical
 * encoding, naming the byte value and the offset of the first bad symbol.
 */
#include "codec/base64.h"

#include "tests/unit/codec/test_images.h"

#include <gtest/gtest.h>

#include <random>

TEST(Base64, RoundTripsKnownVectors)
{
    struct Case {
        std::string_view plain, encoded;
    };
    constexpr Case cases[] = { { "", "" },
                               { "f", "Zg==" },
                               { "fo", "Zm8=" },
                               { "foo", "Zm9v" },
                               { "foob", "Zm9vYg==" },
                               { "fooba", "Zm9vYmE=" },
                               { "foobar", "Zm9vYmFy" },
                               { "\xff\xfe\xfd", "//79" },
                               { "\xfb\xef", "++8=" } };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(codec::base64_encode(test::as_bytes(c.plain)), c.encoded);
        auto decoded = codec::base64_decode(c.encoded);
        ASSERT_TRUE(decoded.has_value()) << decoded.error();
        EXPECT_EQ(*decoded, test::to_vector(test::as_bytes(c.plain)));
    }
}

TEST(Base64, RoundTripsEveryLengthAndByte)
{
    // A fixed seed keeps the random bytes the same on every run.
    std::mt19937 random(3);
    // The lengths cover each remainder modulo 3, values around 262144 and one length just over a
    // million.
    for (std::size_t length : { 0,  1,  2,  3,   4,   5,   12,     13,     14,     15,     16,
                                17, 20, 21, 255, 256, 257, 262143, 262144, 262145, 1000001 }) {
        SCOPED_TRACE(length);
        std::vector<std::uint8_t> bytes(length);
        for (auto& byte : bytes)
            byte = std::uint8_t(random());
        auto text = codec::base64_encode(bytes);
        // Each started group of three bytes takes four symbols; for example, length 4 gives (4 +
        // 2) / 3 * 4 = 8.
        EXPECT_EQ(text.size(), (length + 2) / 3 * 4);
        auto decoded = codec::base64_decode(text);
        ASSERT_TRUE(decoded.has_value()) << decoded.error();
        EXPECT_EQ(*decoded, bytes);
    }
}

TEST(Base64, RefusesNonCanonicalTextWithItsExactText)
{
    struct Case {
        std::string_view text, error;
    };
    // Refused texts: a length that leaves one symbol over, missing padding, and nonzero leftover
    // bits (the h in Zh==). Whitespace and the URL-safe '-' and '_' are refused too. So is any '='
    // that is not among the one or two final symbols of the last group, and that error is reported
    // at the first '='.
    constexpr Case cases[] = {
        { "Z", "Invalid input length: 1" },
        { "Zm9vY", "Invalid input length: 5" },
        { "Zg", "Invalid padding" },
        { "Zm8", "Invalid padding" },
        { "Zg=", "Invalid padding" },
        { "Zm9vYg", "Invalid padding" },
        { "Zh==", "Invalid last symbol 104, offset 1." },
        { "Zm9=", "Invalid last symbol 57, offset 2." },
        { "Zm9vZm9=", "Invalid last symbol 57, offset 6." },
        { "!m9v", "Invalid symbol 33, offset 0." },
        { "Zm9v!", "Invalid symbol 33, offset 4." },
        { "Zm9v Zm9v", "Invalid symbol 32, offset 4." },
        { " Zm9v", "Invalid symbol 32, offset 0." },
        // With remainder 1, an invalid last byte is reported before anything in front of it.
        { "!m9vZm9v\n", "Invalid symbol 10, offset 8." },
        { "Zm9v\n", "Invalid symbol 10, offset 4." },
        { "Zm-v", "Invalid symbol 45, offset 2." },
        { "Zm_v", "Invalid symbol 95, offset 2." },
        { "Zg==Zg==", "Invalid symbol 61, offset 2." },
        { "Zg===", "Invalid symbol 61, offset 2." },
        { "Zm9vZg===", "Invalid symbol 61, offset 6." },
        { "Zm9v=", "Invalid symbol 61, offset 4." },
        { "Zm9v====", "Invalid symbol 61, offset 4." },
        { "Z===", "Invalid symbol 61, offset 1." },
        { "====", "Invalid symbol 61, offset 0." },
        { "Zg=a", "Invalid symbol 61, offset 2." },
        { "Zg=!", "Invalid symbol 61, offset 2." },
        { "Zm9vZg=\r", "Invalid symbol 61, offset 6." },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        auto decoded = codec::base64_decode(c.text);
        ASSERT_FALSE(decoded.has_value());
        EXPECT_EQ(decoded.error(), c.error);
    }
}

TEST(Base64, ReportsAnInvalidSymbolFarIntoALongText)
{
    // Three million bytes encode to four million symbols, so the bad '*' sits well inside the
    // text.
    std::string text = codec::base64_encode(std::vector<std::uint8_t>(3'000'000, 7));
    text[2'500'001] = '*';
    auto decoded = codec::base64_decode(text);
    ASSERT_FALSE(decoded.has_value());
    // The offset is counted in symbols from the start of the whole text.
    EXPECT_EQ(decoded.error(), "Invalid symbol 42, offset 2500001.");
}
