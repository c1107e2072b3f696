// Prints how long base64 takes for a capture-sized PNG (10 MB of bytes, 13.3 MB of text), next
// to a memcpy of the same bytes.

#include "codec/base64.h"
#include "tests/bench/support/median_time.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

using bench::median_milliseconds;

int main()
{
    // 10,000,000 bytes encode to 4 × ⌈10,000,000 / 3⌉ = 13,333,336 characters of text.
    std::vector<std::uint8_t> bytes(10'000'000);
    // The fixed seed 5 keeps the input the same from run to run, so timings compare.
    std::mt19937 random(5);
    for (auto& byte : bytes)
        byte = std::uint8_t(random());
    std::vector<std::uint8_t> copy(bytes.size());
    std::string text;
    std::size_t decoded_size = 0;
    auto copy_time =
        median_milliseconds(9, [&] { std::memcpy(copy.data(), bytes.data(), bytes.size()); });
    auto encode_time = median_milliseconds(9, [&] { text = codec::base64_encode(bytes); });
    auto decode_time =
        median_milliseconds(9, [&] { decoded_size = codec::base64_decode(text).value().size(); });
    std::printf("%zu bytes, %zu bytes of text, median of 9 runs\n", bytes.size(), text.size());
    std::printf("  memcpy of the bytes   %7.1f ms\n", copy_time);
    // Bytes per millisecond divided by 1000 gives MB/s: 13,333,336 bytes in 20 ms gives 666.7
    // MB/s.
    std::printf("  base64_encode         %7.1f ms  %7.0f MB/s of text\n", encode_time,
                text.size() / encode_time / 1000);
    std::printf("  base64_decode         %7.1f ms  %7.0f MB/s of text (%zu bytes)\n", decode_time,
                text.size() / decode_time / 1000, decoded_size);
}
