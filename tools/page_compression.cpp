/*
 * Wraps brotli's one-shot encoder to turn a page's bytes into one compressed stream.
 */
#include "tools/page_compression.h"

#include <brotli/encode.h>

namespace tools {

Result<std::vector<std::uint8_t>> compress_page(std::string_view bytes)
{
    constexpr int quality = 11;
    constexpr int window_bits = 22;
    // The buffer starts at the encoder's worst-case size; a zero bound is treated as failure.
    std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
    if (size == 0)
        return fail("the brotli encoder failed");
    std::vector<std::uint8_t> stream(size);
    if (!BrotliEncoderCompress(quality, window_bits, BROTLI_MODE_GENERIC, bytes.size(),
                               reinterpret_cast<std::uint8_t const*>(bytes.data()), &size,
                               stream.data()))
        return fail("the brotli encoder failed");
    // On success the encoder has replaced size with the count of bytes it wrote, so the buffer is
    // cut to that.
    stream.resize(size);
    return stream;
}

} // namespace tools
