#include "app/editor_backdrop.h"

#include <cstring>
#include <thread>
#include <vector>

namespace quillmark {

static constexpr std::uint32_t veiled_scale = 256 - 0x77;

static std::uint32_t veiled(std::uint32_t channel)
{
    return (channel * veiled_scale) >> 8;
}

static void veil_run(std::uint8_t* pixel, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i, pixel += 4) {
        std::uint32_t word;
        std::memcpy(&word, pixel, 4);
        // R, G, B, A in memory is A, B, G, R from the high byte of a little-endian word; the
        // server's B, G, R, x is x, R, G, B.
        word = veiled(word & 0xFF) << 16 | veiled((word >> 8) & 0xFF) << 8 |
               veiled((word >> 16) & 0xFF);
        std::memcpy(pixel, &word, 4);
    }
}

void veil_for_server(std::span<std::uint8_t> pixels)
{
    auto count = pixels.size() / 4;
    // A screen of pixels is worth a few threads; a small one is not.
    constexpr std::size_t pixels_per_thread = 1 << 20;
    auto threads = std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()),
                                         (count + pixels_per_thread - 1) / pixels_per_thread);
    if (threads <= 1) {
        veil_run(pixels.data(), count);
        return;
    }
    std::vector<std::jthread> workers;
    auto share = (count + threads - 1) / threads;
    for (std::size_t first = 0; first < count; first += share)
        workers.emplace_back([&pixels, first, share, count] {
            veil_run(pixels.data() + 4 * first, std::min(share, count - first));
        });
}

} // namespace quillmark
