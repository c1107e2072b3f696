#include "app/editor_backdrop.h"

#include <gtest/gtest.h>

#include <vector>

// The page's veil "#0007" as the engine blends it over an opaque pixel: (c × 137) >> 8 for every
// channel (the engine's 8-bit blend; exact, checked against the page's own pixels), written in
// the server's order B, G, R, x.
TEST(EditorBackdrop, VeilsEachChannelAsTheEnginePaintsAndWritesTheServersOrder)
{
    struct Case {
        std::uint8_t red, green, blue;
        std::uint8_t veiled_red, veiled_green, veiled_blue;
    };
    Case const cases[] = {
        { 0, 0, 0, 0, 0, 0 },       { 255, 255, 255, 136, 136, 136 },
        { 1, 2, 3, 0, 1, 1 },       { 16, 120, 200, 8, 64, 107 },
        { 255, 0, 128, 136, 0, 68 },
    };
    // More pixels than one thread takes, so that the work is shared out.
    std::vector<std::uint8_t> pixels;
    constexpr std::size_t repeats = (3u << 20) / 5 + 7;
    for (std::size_t i = 0; i < repeats; ++i)
        for (auto const& c : cases)
            pixels.insert(pixels.end(), { c.red, c.green, c.blue, 255 });
    quillmark::veil_for_server(pixels);
    for (std::size_t i = 0; i < pixels.size() / 4; ++i) {
        auto const& c = cases[i % std::size(cases)];
        auto const* pixel = &pixels[4 * i];
        ASSERT_EQ(pixel[0], c.veiled_blue) << "pixel " << i;
        ASSERT_EQ(pixel[1], c.veiled_green) << "pixel " << i;
        ASSERT_EQ(pixel[2], c.veiled_red) << "pixel " << i;
    }
}
