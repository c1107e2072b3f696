/*
 * Checks check_desktop_size, which accepts a width and a height only when both are positive and
 * their area is at most 150,000,000, and otherwise returns one fixed error message.
 */
#include "platform/screen.h"

#include <gtest/gtest.h>

#include <string>

TEST(DesktopSize, AcceptsUpToTheLimitAndRefusesTheRest)
{
    struct Case {
        std::int64_t width, height;
        bool accepted;
    };
    // 15000 x 10000 is exactly 150,000,000 and passes; 15001 x 10000 is 150,010,000 and fails.
    // 150,000,000 x 1 passing shows that the bound is on the area and not on either side. Wrapped
    // products would be 0 for 2^32 x 2^32 and -2 for INT64_MAX x 2.
    constexpr Case cases[] = {
        { 1, 1, true },
        { 1920, 1080, true },
        { 15000, 10000, true },
        { 10000, 15000, true },
        { 150'000'000, 1, true },
        { 1, 150'000'000, true },
        { 15001, 10000, false },
        { 10000, 15001, false },
        { 150'000'001, 1, false },
        { 0, 1080, false },
        { 1920, 0, false },
        { 0, 0, false },
        { -1920, 1080, false },
        { 1920, -1080, false },
        { -15000, -10000, false },
        // The product of these wraps around in 64 bits; it must not slip under the limit.
        { std::int64_t(1) << 32, std::int64_t(1) << 32, false },
        { INT64_MAX, 2, false },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        auto result = platform::check_desktop_size(c.width, c.height);
        if (c.accepted) {
            // gtest evaluates the streamed message only when the check fails, so error() is read
            // only when there is an error to read.
            EXPECT_TRUE(result.has_value()) << result.error();
        } else {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error(), "Недопустимый размер рабочего стола");
        }
    }
}
