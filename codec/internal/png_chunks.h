#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace codec::internal {

inline constexpr std::uint8_t png_signature[8] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };

// The largest data a PNG chunk may carry.
inline constexpr std::size_t max_chunk_data = 0x7FFFFFFF;

void store_u32_big_endian(std::uint8_t* out, std::uint32_t value);

// Writes one chunk (length, type, data, CRC) and returns the byte after it.
std::uint8_t* write_chunk(char const (&type)[5], std::span<std::uint8_t const> data,
                          std::uint8_t* out);

// The bytes that IDAT chunks of at most chunk_limit data bytes each take for data_size bytes.
std::size_t image_data_chunks_size(std::size_t data_size, std::size_t chunk_limit);

// Writes the segments, one after the other, as the data of IDAT chunks of at most chunk_limit
// bytes each, and returns the byte after the last chunk.
std::uint8_t* write_image_data_chunks(std::span<std::span<std::uint8_t const> const> segments,
                                      std::size_t chunk_limit, std::uint8_t* out);

} // namespace codec::internal
