/*
 * Exercises the task runtime: panic-text formatting, run_blocking's outcomes and the numbering of
 * jobs that throw, the report of spawned tasks that throw, and how workers and the blocking pool
 * share the load. Tests that need threads to meet use a mutex and a condition variable with
 * 30-second waits, so a scheduling fault shows up as a failed wait rather than a hung run. Each
 * test that runs tasks makes its own Runtime, so task numbering starts afresh in each.
 */
#include "framework/runtime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <optional>
#include <sched.h>
#include <stdexcept>
#include <thread>

using framework::Runtime;

// Runs work on one of the runtime's workers, as the program's tasks do, and waits for it.
template <typename Work> static auto on_worker(Runtime& runtime, Work work)
{
    std::promise<decltype(work())> outcome;
    auto future = outcome.get_future();
    // The task captures outcome and work by reference, so on_worker must not return before the
    // task has set the value; future.get below blocks until it does, even after the 30-second
    // check has failed.
    runtime.spawn([&] { outcome.set_value(work()); });
    EXPECT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready)
        << "the task did not end";
    return future.get();
}

TEST(Runtime, PanicTextsNameTheTaskAndTheMessage)
{
    struct Case {
        std::uint64_t number;
        std::optional<std::string> message;
        std::string_view text;
    };
    // A missing message drops the " with message" part entirely, while an empty message keeps it
    // and ends in a space, so the two cases can be told apart.
    Case const cases[] = {
        { 1, "boom", "task 1 panicked with message boom" },
        { 42, std::nullopt, "task 42 panicked" },
        { 7, "", "task 7 panicked with message " },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Runtime::panic_text(c.number, c.message), c.text);
    }
}

TEST(Runtime, RunBlockingGivesTheJobsOutcome)
{
    Runtime runtime;
    // run_blocking is called from inside a worker, as the program's tasks call it; a value comes
    // back unchanged, and a fail error keeps its non-ASCII text byte for byte.
    auto value = on_worker(
        runtime, [&] { return runtime.run_blocking<int>([] -> Result<int> { return 7; }); });
    ASSERT_TRUE(value.has_value()) << value.error();
    EXPECT_EQ(*value, 7);

    auto failure = on_worker(runtime, [&] {
        return runtime.run_blocking<int>(
            [] -> Result<int> { return fail("Нет доступа к экрану"); });
    });
    ASSERT_FALSE(failure.has_value());
    EXPECT_EQ(failure.error(), "Нет доступа к экрану");
}

TEST(Runtime, AThrowingJobFailsWithItsNumberedPanicText)
{
    Runtime runtime;
    // The first spawn is task 1, so the jobs are tasks 2 to 5.
    auto texts = on_worker(runtime, [&] {
        std::vector<std::string> errors;
        // The jobs go through run_blocking one after another, so their task numbers follow call
        // order; a job that succeeded would show as "no error" and fail the comparison.
        auto run = [&](std::move_only_function<Result<int>()> job) {
            auto outcome = runtime.run_blocking<int>(std::move(job));
            errors.push_back(outcome ? "no error" : outcome.error());
        };
        run([] -> Result<int> { throw std::runtime_error("screen gone"); });
        run([] -> Result<int> { throw 17; });
        run([] -> Result<int> { throw std::string("text thrown"); });
        run([] -> Result<int> { throw "literal thrown"; });
        return errors;
    });
    // Throwing a std::exception, a std::string or a string literal gives a message, while throwing
    // an int gives the bare panic text.
    std::vector<std::string> const expected {
        "task 2 panicked with message screen gone",
        "task 3 panicked",
        "task 4 panicked with message text thrown",
        "task 5 panicked with message literal thrown",
    };
    EXPECT_EQ(texts, expected);
}

TEST(Runtime, ASpawnedTaskThatThrowsIsReportedOnStandardError)
{
    // Each round makes a fresh Runtime, so in both rounds the throwing task is task 1 and the
    // captured text is the same.
    for (auto spawn : { &Runtime::spawn, &Runtime::spawn_blocking }) {
        SCOPED_TRACE(spawn == &Runtime::spawn ? "on a worker" : "on the blocking pool");
        // Capture starts before the runtime exists and is read only after its scope ends, so a
        // report made while the runtime winds down still falls inside the capture.
        testing::internal::CaptureStderr();
        {
            Runtime runtime;
            (runtime.*spawn)([] { throw std::runtime_error("lost"); });
            // The destructor waits for every queued task.
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "task 1 panicked with message lost\n");
    }
}

TEST(Runtime, TasksOnTheBlockingPoolLeaveEveryWorkerFree)
{
    // More waiting tasks than there can be workers: a task spawned on a worker still runs, and
    // ends their wait.
    auto const waiting = static_cast<int>(std::thread::hardware_concurrency()) + 1;
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0, released = 0;
    bool worker_ran = false;
    {
        Runtime runtime;
        // With 8 processors this queues 9 blocking tasks, each holding a pool thread until
        // worker_ran is set.
        for (int i = 0; i < waiting; ++i)
            runtime.spawn_blocking([&] {
                std::unique_lock lock(mutex);
                ++started;
                changed.notify_all();
                if (changed.wait_for(lock, std::chrono::seconds(30), [&] { return worker_ran; }))
                    ++released;
            });
        {
            std::unique_lock lock(mutex);
            // Every blocking task must have started before the worker task is spawned, so the pool
            // is fully busy when that task runs.
            EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(30),
                                         [&] { return started == waiting; }))
                << "the blocking tasks did not all start";
        }
        // If this task were queued behind the blocking tasks, worker_ran would never be set in
        // time, each wait would run out its 30 seconds, and released would stay below waiting.
        runtime.spawn([&] {
            std::scoped_lock lock(mutex);
            worker_ran = true;
            changed.notify_all();
        });
    } // The run time's end waits for every task.
    // released counts only the waits that ended because worker_ran was set, not those that timed
    // out.
    EXPECT_EQ(released, waiting) << "the worker's task waited for the blocking pool";
}

TEST(Runtime, MakesOneWorkerPerProcessorItMayRunOn)
{
    // Made on a thread confined to one processor, the run time has one worker: a second task
    // waits until the first, still running when it is spawned, has ended, and runs on its thread.
    std::mutex mutex;
    std::condition_variable changed;
    bool first_started = false, second_spawned = false;
    std::thread::id first, second;
    std::promise<void> second_ran;
    std::optional<Runtime> runtime;
    // The Runtime is made on a thread pinned to the processor it is running on, so it sees one
    // allowed processor; the object itself lives on in the optional after that thread ends.
    std::thread([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        runtime.emplace();
    }).join();
    // If pinning failed, the assert returned from the lambda before emplace, so the optional is
    // empty and the test stops here.
    ASSERT_TRUE(runtime);
    runtime->spawn([&] {
        std::unique_lock lock(mutex);
        first = std::this_thread::get_id();
        first_started = true;
        changed.notify_all();
        // The first task holds the lone worker until the second task has been spawned.
        changed.wait_for(lock, std::chrono::seconds(30), [&] { return second_spawned; });
    });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(
            changed.wait_for(lock, std::chrono::seconds(30), [&] { return first_started; }));
    }
    runtime->spawn([&] {
        std::scoped_lock lock(mutex);
        second = std::this_thread::get_id();
        second_ran.set_value();
    });
    {
        // second_spawned is set only after the second spawn has returned, so the second task
        // cannot run before the first releases the worker; equal thread ids then show both ran on
        // the same worker.
        std::scoped_lock lock(mutex);
        second_spawned = true;
        changed.notify_all();
    }
    ASSERT_EQ(second_ran.get_future().wait_for(std::chrono::seconds(30)),
              std::future_status::ready);
    std::scoped_lock lock(mutex);
    EXPECT_EQ(second, first);
}

TEST(Runtime, SpawnedTasksRunSideBySide)
{
    cpu_set_t allowed;
    // With one allowed processor the runtime has a single worker and the two tasks could never
    // overlap.
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2)
        GTEST_SKIP() << "one processor: one worker";
    Runtime runtime;
    std::mutex mutex;
    std::condition_variable changed;
    int arrived = 0;
    auto meet = [&] {
        std::unique_lock lock(mutex);
        ++arrived;
        changed.notify_all();
        // If the runtime ran the tasks one after the other, arrived would not reach 2 until the
        // first task's 30-second wait ran out.
        changed.wait_for(lock, std::chrono::seconds(30), [&] { return arrived == 2; });
    };
    runtime.spawn(meet);
    runtime.spawn(meet);
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return arrived == 2; }))
        << "two tasks never ran at the same time";
}

TEST(Runtime, TheBlockingPoolGrowsForJobsThatWaitForEachOther)
{
    // More jobs than workers, each waiting until all have started: only a pool that makes
    // threads on demand lets them all meet.
    Runtime runtime;
    // Three more jobs than processors, each started from its own caller thread, so a pool limited
    // to the processor count would leave jobs queued behind others that are waiting for them.
    auto const jobs = static_cast<int>(std::thread::hardware_concurrency()) + 3;
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    std::vector<std::thread> callers;
    std::vector<int> met(static_cast<std::size_t>(jobs), 0);
    for (int i = 0; i < jobs; ++i)
        callers.emplace_back([&, i] {
            // The job's result is whether its wait saw every job start; false means the wait timed
            // out.
            auto outcome = runtime.run_blocking<bool>([&] -> Result<bool> {
                std::unique_lock lock(mutex);
                ++started;
                changed.notify_all();
                return changed.wait_for(lock, std::chrono::seconds(30),
                                        [&] { return started == jobs; });
            });
            // A job counts as met only if run_blocking succeeded and the job saw all jobs start.
            met[static_cast<std::size_t>(i)] = outcome && *outcome;
        });
    for (auto& caller : callers)
        caller.join();
    EXPECT_EQ(std::count(met.begin(), met.end(), 1), jobs);
}
