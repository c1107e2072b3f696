/*
 * Encodes and decodes a hand-over frame. The frame is the magic "SIH1", a big-endian 32-bit
 * payload length, and then the payload. The payload holds an argument count, each argument as
 * length-prefixed text, and the working directory last. Decoding is split so that a reader can
 * check the fixed header first and learn how many payload bytes to read. Both steps reject lengths
 * above handover_payload_limit. PayloadReader fails on truncation rather than reading past the
 * end.
 */
#include "platform/internal/handover_message.h"

namespace platform::internal {

static constexpr std::string_view magic = "SIH1";

static void append_u32(std::string& out, std::uint32_t value)
{
    // Most significant byte first: for example, 258 becomes the bytes 00 00 01 02.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xff));
}

static void append_text(std::string& out, std::string_view text)
{
    append_u32(out, static_cast<std::uint32_t>(text.size()));
    out.append(text);
}

Result<std::string> encode_handover(Handover const& handover)
{
    // The payload counts the count field, the directory's length field and its bytes, and four
    // bytes plus its size for each argument. For example, arguments "a" and "bc" with directory
    // "/" give 4+4+1+(4+1)+(4+2) = 20.
    std::size_t payload_size = 4 + 4 + handover.working_directory.size();
    for (auto const& argument : handover.arguments)
        payload_size += 4 + argument.size();
    if (payload_size > handover_payload_limit)
        return fail("Hand-over too large");

    std::string frame(magic);
    // This length covers only the payload, not the magic or this field itself.
    append_u32(frame, static_cast<std::uint32_t>(payload_size));
    append_u32(frame, static_cast<std::uint32_t>(handover.arguments.size()));
    for (auto const& argument : handover.arguments)
        append_text(frame, argument);
    append_text(frame, handover.working_directory);
    return frame;
}

// Reads from the front of a payload, refusing to run past its end.
class PayloadReader {
  public:
    explicit PayloadReader(std::string_view bytes) : m_rest(bytes) {}

    Result<std::uint32_t> u32()
    {
        if (m_rest.size() < 4)
            return fail("Hand-over truncated");
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = (value << 8) | static_cast<unsigned char>(m_rest[i]);
        m_rest.remove_prefix(4);
        return value;
    }

    Result<std::string> text()
    {
        auto length = TRY(u32());
        if (m_rest.size() < length)
            return fail("Hand-over truncated");
        std::string value(m_rest.substr(0, length));
        m_rest.remove_prefix(length);
        return value;
    }

    bool at_end() const { return m_rest.empty(); }
    std::size_t remaining() const { return m_rest.size(); }

  private:
    std::string_view m_rest;
};

Result<std::uint32_t> decode_handover_header(std::string_view header)
{
    if (header.size() != handover_header_size || header.substr(0, 4) != magic)
        return fail("Not a hand-over");
    PayloadReader reader(header.substr(4));
    auto length = TRY(reader.u32());
    if (length > handover_payload_limit)
        return fail("Hand-over too large");
    return length;
}

Result<Handover> decode_handover_payload(std::string_view payload)
{
    PayloadReader reader(payload);
    auto count = TRY(reader.u32());
    // Every argument takes at least its length field, which bounds the count before reserving.
    if (count > reader.remaining() / 4)
        return fail("Hand-over truncated");
    Handover handover;
    handover.arguments.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        handover.arguments.push_back(TRY(reader.text()));
    handover.working_directory = TRY(reader.text());
    // A payload must be used up exactly; leftover bytes mean its length and content disagree.
    if (!reader.at_end())
        return fail("Hand-over has trailing bytes");
    return handover;
}

} // namespace platform::internal
