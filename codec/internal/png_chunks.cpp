/*
 * Writes PNG chunks: a big-endian length, the four type bytes, the data, and a CRC over type and
 * data. write_chunk copies the data into place and then frames it. write_image_data_chunks spreads
 * the joined segments over IDAT chunks. image_data_chunks_size gives the exact byte count that
 * writer produces, so a caller can size the output buffer first.
 */
#include "codec/internal/png_chunks.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>

namespace codec::internal {

void store_u32_big_endian(std::uint8_t* out, std::uint32_t value)
{
    out[0] = std::uint8_t(value >> 24);
    out[1] = std::uint8_t(value >> 16);
    out[2] = std::uint8_t(value >> 8);
    out[3] = std::uint8_t(value);
}

// Writes the length, the type and the CRC around length data bytes already in place at out + 8,
// and returns the byte after the chunk.
static std::uint8_t* frame_chunk(char const (&type)[5], std::size_t length, std::uint8_t* out)
{
    store_u32_big_endian(out, std::uint32_t(length));
    std::memcpy(out + 4, type, 4);
    // The CRC covers the type and the data but not the length field.
    store_u32_big_endian(out + 8 + length, libdeflate_crc32(0, out + 4, 4 + length));
    return out + 12 + length;
}

std::uint8_t* write_chunk(char const (&type)[5], std::span<std::uint8_t const> data,
                          std::uint8_t* out)
{
    if (!data.empty())
        std::memcpy(out + 8, data.data(), data.size());
    return frame_chunk(type, data.size(), out);
}

std::size_t image_data_chunks_size(std::size_t data_size, std::size_t chunk_limit)
{
    // For example, 100000 bytes with a limit of 65536 take 2 chunks, 24 + 100000 bytes. Zero bytes
    // still take one empty chunk, as the writer's do-while emits one.
    auto chunks = data_size == 0 ? 1 : (data_size + chunk_limit - 1) / chunk_limit;
    return chunks * 12 + data_size;
}

std::uint8_t* write_image_data_chunks(std::span<std::span<std::uint8_t const> const> segments,
                                      std::size_t chunk_limit, std::uint8_t* out)
{
    std::size_t total = 0;
    for (auto const& segment : segments)
        total += segment.size();

    std::size_t segment = 0;
    std::size_t offset = 0;
    do {
        auto length = total < chunk_limit ? total : chunk_limit;
        total -= length;
        auto* data = out + 8;
        // A chunk may draw from several segments. segment and offset carry over between chunks,
        // and an empty segment is stepped past with take 0.
        for (std::size_t filled = 0; filled < length;) {
            auto const& source = segments[segment];
            auto take = std::min(source.size() - offset, length - filled);
            std::memcpy(data + filled, source.data() + offset, take);
            filled += take;
            offset += take;
            if (offset == source.size()) {
                ++segment;
                offset = 0;
            }
        }
        out = frame_chunk("IDAT", length, out);
    } while (total != 0);
    return out;
}

} // namespace codec::internal
