// Feeds arbitrary bytes to the deflate block walker of the PNG writer and compares it with zlib:
// every stream that zlib inflates completely, using all of its bytes, the walker must read too,
// ending in the same byte. It must never read past the end or hang.
#include "codec/internal/deflate_blocks.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>

static bool zlib_inflates_exactly(std::uint8_t const* data, std::size_t size)
{
    z_stream z {};
    if (inflateInit2(&z, -15) != Z_OK)
        std::abort();
    z.next_in = const_cast<std::uint8_t*>(data);
    z.avail_in = uInt(size);
    static std::uint8_t out[1 << 16];
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = out;
        z.avail_out = sizeof out;
        status = inflate(&z, Z_NO_FLUSH);
    }
    auto rest = z.avail_in;
    inflateEnd(&z);
    return status == Z_STREAM_END && rest == 0;
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    auto final_block = codec::internal::find_final_block({ data, size });
    if (final_block && (final_block->end_bit > size * 8 || final_block->end_bit + 8 <= size * 8 ||
                        final_block->header_bit >= final_block->end_bit))
        std::abort();
    if (zlib_inflates_exactly(data, size) && !final_block)
        std::abort();
    return 0;
}
