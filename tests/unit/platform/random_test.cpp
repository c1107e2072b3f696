#include "platform/random.h"

#include <array>
#include <gtest/gtest.h>

TEST(Random, FillsTheWholeBuffer)
{
    // 64 zero bytes from a working source are practically impossible; two equal draws too.
    std::array<std::uint8_t, 64> first {};
    std::array<std::uint8_t, 64> second {};
    ASSERT_TRUE(platform::fill_random(first));
    ASSERT_TRUE(platform::fill_random(second));
    EXPECT_NE(first, (std::array<std::uint8_t, 64> {}));
    EXPECT_NE(first, second);
}
