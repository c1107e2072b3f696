/*
 * Exercises WorkerPool::run, which calls a task for each index in [0, count) and passes the number
 * of the pool thread that runs it; one pool is reused for several counts, zero included.
 */
#include "codec/internal/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>

TEST(WorkerPool, RunsEveryTaskOnceOnAThreadOfThePool)
{
    for (unsigned threads : { 1u, 2u, 5u }) {
        codec::internal::WorkerPool pool(threads);
        for (std::size_t count : { 0, 1, 2, 7, 100 }) {
            SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(count) + " tasks");
            std::vector<std::atomic<int>> runs(count);
            std::atomic<bool> thread_in_range = true;
            pool.run(count, [&](std::size_t index, unsigned thread) {
                // Each index must be called exactly once, and every thread number must lie below
                // the pool size.
                ++runs[index];
                if (thread >= threads)
                    thread_in_range = false;
            });
            for (auto const& run : runs)
                EXPECT_EQ(run.load(), 1);
            EXPECT_TRUE(thread_in_range);
        }
    }
}

TEST(WorkerPool, RunsOneTaskAtATimePerThread)
{
    codec::internal::WorkerPool pool(4);
    std::vector<std::atomic<int>> busy(4);
    std::atomic<bool> overlapped = false;
    pool.run(200, [&](std::size_t, unsigned thread) {
        // A thread that ran two tasks at once would push its own counter to 2.
        if (++busy[thread] != 1)
            overlapped = true;
        --busy[thread];
    });
    EXPECT_FALSE(overlapped);
}
