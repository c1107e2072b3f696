// Prints how long decode_image takes to refuse a damaged run-length BMP of 72 bytes that claims
// 16384x10922 pixels (512 MiB of pixel data, just within the budget) and how much the process's
// peak memory grew meanwhile; then how long a sound RLE8 file of a 3840x2160 desktop takes.

#include "codec/decode.h"
#include "tests/bench/support/median_time.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using bench::median_milliseconds;
using Bytes = std::vector<std::uint8_t>;

namespace {

void put_u32(Bytes& out, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[offset + i] = std::uint8_t(value >> (8 * i));
}

// An RLE8 file with an info header, a palette of that many grey levels and the stream as given.
Bytes rle8_file(std::uint32_t width, std::uint32_t height, unsigned colours, Bytes const& stream)
{
    auto pixel_offset = 14 + 40 + 4 * colours;
    Bytes file(pixel_offset, 0);
    file[0] = 'B';
    file[1] = 'M';
    put_u32(file, 10, pixel_offset);
    put_u32(file, 14, 40);
    put_u32(file, 18, width);
    put_u32(file, 22, height);
    file[26] = 1;
    file[28] = 8;
    put_u32(file, 30, 1);
    put_u32(file, 46, colours);
    for (unsigned i = 0; i < colours; ++i)
        for (unsigned channel = 0; channel < 3; ++channel)
            file[54 + 4 * i + channel] = std::uint8_t(i * 255 / (colours - 1));
    file.insert(file.end(), stream.begin(), stream.end());
    put_u32(file, 2, std::uint32_t(file.size()));
    return file;
}

// Rows of runs of many lengths with a few absolute runs between them, as a desktop of flat
// areas and text compresses.
Bytes desktop_stream(std::uint32_t width, std::uint32_t height)
{
    constexpr std::uint8_t lengths[] = { 255, 17, 3, 120, 1, 40, 9, 255, 64, 2 };
    Bytes stream;
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint32_t x = 0;
        for (unsigned run = 0; x < width; ++run) {
            auto left = width - x;
            if (run % 5 == 4 && left >= 9) {
                stream.insert(stream.end(), { 0, 9 });
                for (int i = 0; i < 9; ++i)
                    stream.push_back(std::uint8_t((x + i * 31 + y) % 256));
                stream.push_back(0);
                x += 9;
                continue;
            }
            auto length = std::uint8_t(std::min<std::uint32_t>(lengths[run % 10], left));
            stream.insert(stream.end(), { length, std::uint8_t((run * 7 + y / 16) % 256) });
            x += length;
        }
        stream.insert(stream.end(), { 0, std::uint8_t(y + 1 == height ? 1 : 0) });
    }
    return stream;
}

long peak_memory_kib()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main()
{
    // Measured first, so that the peak memory grows only by what the refusal takes.
    auto damaged = rle8_file(16384, 10922, 4, { 3, 1 });
    std::string refusal;
    auto peak_before = peak_memory_kib();
    auto damaged_time = median_milliseconds(5, [&] {
        auto image = codec::decode_image(damaged);
        refusal = image ? "decoded" : image.error();
    });
    auto peak_growth = peak_memory_kib() - peak_before;
    std::printf("damaged RLE8, %zu bytes claiming 16384x10922, median of 5 runs\n", damaged.size());
    std::printf("  refused in %10.4f ms, peak memory +%ld KiB: %s\n", damaged_time, peak_growth,
                refusal.c_str());

    constexpr std::uint32_t width = 3840, height = 2160;
    auto sound = rle8_file(width, height, 256, desktop_stream(width, height));
    bool decoded = true;
    auto sound_time = median_milliseconds(9, [&] {
        auto image = codec::decode_image(sound);
        decoded = decoded && image && image->width() == width;
    });
    std::printf("sound RLE8, %zu bytes of %ux%u, median of 9 runs\n", sound.size(), width, height);
    std::printf("  decoded in %10.2f ms%s\n", sound_time, decoded ? "" : "  (failed)");
}
