/*
 * Checks the hand-over frame: the magic "SIH1", a big-endian 32-bit payload length, then the
 * payload. The payload holds a 32-bit argument count, each argument as a 32-bit length and its
 * bytes, and the working directory the same way. encode_handover builds the frame. The header and
 * the payload are decoded separately, with the header giving the length to read.
 */
#include "platform/internal/handover_message.h"

#include <gtest/gtest.h>

using platform::Handover;
using namespace platform::internal;

// Decodes a whole frame as a reader would: the header first, then exactly the length it names. TRY
// hands back the header's failure.
static Result<Handover> decode_frame(std::string_view frame)
{
    auto length = TRY(decode_handover_header(frame.substr(0, handover_header_size)));
    auto payload = frame.substr(handover_header_size);
    if (payload.size() != length)
        return fail("length mismatch");
    return decode_handover_payload(payload);
}

// Writes value as four bytes, most significant first.
static std::string big_endian(std::uint32_t value)
{
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xff));
    return out;
}

TEST(HandoverMessage, RoundTripsArgumentsAndFolder)
{
    // No arguments, empty and NUL-holding arguments, a non-ASCII folder and 100 arguments must all
    // come back as they went in.
    Handover const cases[] = {
        { {}, "" },
        { { "--tray" }, "/home/user" },
        { { "", "two words", std::string("nul\0inside", 10) }, "/tmp/папка" },
        { std::vector<std::string>(100, "x"), "/" },
    };
    for (auto const& handover : cases) {
        SCOPED_TRACE(handover.working_directory);
        auto frame = encode_handover(handover);
        ASSERT_TRUE(frame.has_value()) << frame.error();
        auto decoded = decode_frame(*frame);
        ASSERT_TRUE(decoded.has_value()) << decoded.error();
        EXPECT_EQ(decoded->arguments, handover.arguments);
        EXPECT_EQ(decoded->working_directory, handover.working_directory);
    }
}

TEST(HandoverMessage, HeaderCarriesMagicAndLength)
{
    auto frame = encode_handover({ { "a" }, "/b" });
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->substr(0, 4), "SIH1");
    // 15 bytes: the count (4), the length and byte of "a" (4 + 1), and the length and bytes of
    // "/b" (4 + 2).
    EXPECT_EQ(frame->substr(4, 4), big_endian(4 + 4 + 1 + 4 + 2));
}

TEST(HandoverMessage, RefusesBadHeaders)
{
    // A wrong magic, a length above handover_payload_limit, the largest 32-bit length and a header
    // of three bytes are all refused.
    std::string const cases[] = {
        "XXXX" + big_endian(8),
        "SIH1" + big_endian(handover_payload_limit + 1),
        "SIH1" + big_endian(0xffffffff),
        "SIH",
    };
    for (auto const& header : cases) {
        SCOPED_TRACE(header);
        EXPECT_FALSE(decode_handover_header(header).has_value());
    }
}

TEST(HandoverMessage, RefusesMalformedPayloads)
{
    // All of these fail: payloads cut short before the count, the folder length, an argument or
    // its bytes; lengths of 0xffffffff; and bytes left over after the folder.
    std::string const cases[] = {
        "",
        big_endian(0),
        big_endian(1),
        big_endian(1) + big_endian(5) + "abc",
        big_endian(0xffffffff) + big_endian(0),
        big_endian(0) + big_endian(0xffffffff),
        big_endian(0) + big_endian(1) + "/" + "extra",
        big_endian(1) + big_endian(1) + "a" + big_endian(0) + "!",
    };
    for (auto const& payload : cases) {
        SCOPED_TRACE(payload.size());
        EXPECT_FALSE(decode_handover_payload(payload).has_value());
    }
}

TEST(HandoverMessage, RefusesTooLargeHandover)
{
    // One argument of handover_payload_limit bytes plus its framing is over the limit, so encoding
    // fails.
    Handover handover { { std::string(handover_payload_limit, 'a') }, "/" };
    auto frame = encode_handover(handover);
    ASSERT_FALSE(frame.has_value());
    EXPECT_EQ(frame.error(), "Hand-over too large");
}
