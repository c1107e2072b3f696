/*
 * Checks that TRY returns the first failing Result from the enclosing function, and that
 * ScopeGuard runs its action both on an early return and on a normal exit.
 */
#include "base/result.h"
#include "base/scope_guard.h"

#include <gtest/gtest.h>

static Result<int> parse_digit(char c)
{
    if (c < '0' || c > '9')
        return fail(std::string("not a digit: ") + c);
    return c - '0';
}

static Result<int> sum_of_digits(char a, char b)
{
    auto first = TRY(parse_digit(a));
    auto second = TRY(parse_digit(b));
    return first + second;
}

TEST(Result, TryPassesTheFirstErrorThrough)
{
    EXPECT_EQ(sum_of_digits('3', '4').value(), 7);
    // Both characters are bad, and the error of the first TRY is the one returned; the second
    // parse never runs.
    EXPECT_EQ(sum_of_digits('x', 'y').error(), "not a digit: x");
    EXPECT_EQ(sum_of_digits('1', 'y').error(), "not a digit: y");
}

TEST(ScopeGuard, RunsOnEveryWayOut)
{
    int runs = 0;
    auto leave_early = [&](bool early) {
        ScopeGuard guard([&] { ++runs; });
        if (early)
            return;
        ++runs;
    };
    leave_early(true);
    leave_early(false);
    // One run comes from the early return and two from the normal path: its own increment plus the
    // guard.
    EXPECT_EQ(runs, 3);
}
