/*
 * Tests the UI-thread helpers: which thread counts as the UI thread, post_to_ui running at once
 * there but queueing from other threads, and defer_to_ui always queueing. Queued tasks run only
 * while test::iterate_until drives the loop, so each test can check what ran before that and what
 * ran after.
 */
#include "framework/ui_thread.h"

#include "tests/support/iterate_until.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

using namespace framework;

constexpr auto wait_limit = std::chrono::seconds(10);

TEST(UiThread, OnlyTheMarkedThreadIsTheUiThread)
{
    mark_ui_thread();
    EXPECT_TRUE(on_ui_thread());
    bool elsewhere = true;
    std::thread([&] { elsewhere = on_ui_thread(); }).join();
    EXPECT_FALSE(elsewhere);
}

TEST(UiThread, PostRunsAtOnceOnTheUiThread)
{
    mark_ui_thread();
    bool ran = false;
    post_to_ui([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(UiThread, PostFromAWorkerRunsOnTheUiThreadInCallOrder)
{
    mark_ui_thread();
    std::vector<int> order;
    std::vector<bool> on_ui;
    // No loop runs while the worker posts: the tasks must still wait for the UI thread.
    std::thread([&] {
        for (int i = 0; i < 5; ++i)
            post_to_ui([&, i] {
                order.push_back(i);
                on_ui.push_back(on_ui_thread());
            });
    }).join();
    // Nothing has run before the loop is driven, so a post from a worker only queues its task.
    EXPECT_TRUE(order.empty());
    ASSERT_TRUE(test::iterate_until([&] { return order.size() == 5; }, wait_limit))
        << "posted tasks never ran";
    // The tasks run in posting order, each on the UI thread.
    EXPECT_EQ(order, (std::vector<int> { 0, 1, 2, 3, 4 }));
    EXPECT_EQ(on_ui, std::vector<bool>(5, true));
}

TEST(UiThread, DeferWaitsForTheLoopEvenOnTheUiThread)
{
    mark_ui_thread();
    bool ran = false;
    defer_to_ui([&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_TRUE(test::iterate_until([&] { return ran; }, wait_limit))
        << "the deferred task never ran";
}
