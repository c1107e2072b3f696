/*
 * Checks RepeatingTimer: a started callback runs once per period until it returns false, and a new
 * start or a stop cancels the callback before it. Every wait goes through test::iterate_until with
 * a five-second bound, so a timer that never stops fails the test instead of hanging it.
 */
#include "platform/repeating_timer.h"

#include "tests/support/iterate_until.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(RepeatingTimer, TicksEveryPeriodUntilTheTickAnswersFalse)
{
    platform::RepeatingTimer timer;
    int ticks = 0;
    // Ticks 1 and 2 return true and tick 3 returns false, so the count ends at exactly three.
    timer.start(10ms, [&] { return ++ticks < 3; });
    EXPECT_TRUE(timer.is_running());
    ASSERT_TRUE(test::iterate_until([&] { return !timer.is_running(); }, 5s));
    EXPECT_EQ(ticks, 3);
}

TEST(RepeatingTimer, StoppingOrStartingAnewEndsTheTicksBefore)
{
    platform::RepeatingTimer timer;
    int replaced = 0;
    timer.start(10ms, [&] { return ++replaced > 0; });
    ASSERT_TRUE(test::iterate_until([&] { return replaced == 1; }, 5s));
    int ticks = 0;
    // Starting again replaces the running callback, so replaced must stay at 1 from here on.
    timer.start(10ms, [&] { return ++ticks < 2; });
    ASSERT_TRUE(test::iterate_until([&] { return !timer.is_running(); }, 5s));
    EXPECT_EQ(ticks, 2);

    int stopped = 0;
    timer.start(10ms, [&] { return ++stopped > 0; });
    timer.stop();
    EXPECT_FALSE(timer.is_running());
    // A slower timer's first tick comes after the stopped one's would have.
    platform::RepeatingTimer slower;
    bool slower_ticked = false;
    // The assignment inside the negation makes the callback return false, so this timer ticks once
    // and stops.
    slower.start(50ms, [&] { return !(slower_ticked = true); });
    ASSERT_TRUE(test::iterate_until([&] { return slower_ticked; }, 5s));
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(stopped, 0);
}
