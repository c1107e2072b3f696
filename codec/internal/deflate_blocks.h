#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace codec::internal {

// Bit positions in a raw deflate stream, counted from the least significant bit of its first
// byte.
struct FinalBlock {
    std::uint64_t header_bit = 0; // The final block's BFINAL bit.
    std::uint64_t end_bit = 0;    // Just past the final block's end-of-block code.
};

// Walks a complete raw deflate stream block by block, reading the Huffman codes without producing
// output, to find where its final block starts and ends. Nothing when the stream is malformed,
// truncated, or has whole bytes after its final block.
std::optional<FinalBlock> find_final_block(std::span<std::uint8_t const> stream);

// Room that continue_deflate_stream needs after a stream.
inline constexpr std::size_t continuation_bytes = 5;

// Turns a complete raw deflate stream into one that goes on, so that another stream can follow
// it: its final block is marked not final, and an empty stored block brings it to a byte
// boundary, as a zlib sync flush would. The buffer must have room for continuation_bytes more
// bytes; returns the new size. The stream must be well formed (one that find_final_block reads).
std::size_t continue_deflate_stream(std::uint8_t* stream, std::size_t size);

} // namespace codec::internal
