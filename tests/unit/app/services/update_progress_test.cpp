/*
 * Feeds chunk sizes to UpdateProgress::add_chunk with an optional total length and collects the
 * whole percents it announces. A percent is announced only when it differs from the previous one,
 * and nothing is announced without a positive length small enough to reach 1 percent.
 */
#include "app/services/update_progress.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quillmark::services;

TEST(UpdateProgress, AnnouncesEachChangeOfTheWholePercent)
{
    struct Case {
        std::string name;
        std::vector<std::size_t> chunks;
        std::optional<std::uint64_t> content_length;
        std::vector<unsigned> announced;
    };
    // Against an announced 500,000, the first 300,000 bytes give 60 and 600,000 give 120 held at
    // 100; the third chunk stays at 100 and is not sent again. One of 1000 bytes is 0.1 percent,
    // which rounds down to 0 and is not sent. Two of three bytes give 66, rounded down.
    Case const cases[] = {
        { "three chunks of a million", { 300'000, 300'000, 400'000 }, 1'000'000, { 30, 60, 100 } },
        { "no length", { 300'000, 300'000, 400'000 }, std::nullopt, {} },
        { "a zero length", { 300'000, 300'000, 400'000 }, 0, {} },
        { "more bytes than announced", { 300'000, 300'000, 400'000 }, 500'000, { 60, 100 } },
        { "small steps", { 1, 1, 1, 1, 6 }, 1000, { 1 } },
        { "one byte of three", { 1, 1, 1 }, 3, { 33, 66, 100 } },
        { "an empty chunk", { 0, 10 }, 10, { 100 } },
        { "a huge length", { 1 }, 0xFFFF'FFFF'FFFF'FFFFull, {} },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateProgress progress;
        std::vector<unsigned> announced;
        for (auto chunk : c.chunks)
            if (auto percent = progress.add_chunk(chunk, c.content_length))
                announced.push_back(*percent);
        EXPECT_EQ(announced, c.announced);
    }
}
