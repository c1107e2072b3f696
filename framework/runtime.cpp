#include "framework/runtime.h"

#include "framework/ui_thread.h"

#include "base/verify.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <sched.h>
#include <thread>
#include <vector>

namespace framework {

// A blocking-pool thread that finds no job for this long ends; the pool grows again on demand.
static constexpr auto blocking_keep_alive = std::chrono::seconds(10);

std::string Runtime::panic_text(std::uint64_t task_number,
                                std::optional<std::string> const& message)
{
    auto text = "task " + std::to_string(task_number) + " panicked";
    if (message)
        text += " with message " + *message;
    return text;
}

// The one place where whatever a task or job throws is caught: the panic text, or nothing when
// it ended normally.
static std::optional<std::string> run_numbered(std::uint64_t number,
                                               std::move_only_function<void()>& work)
{
    try {
        work();
        return std::nullopt;
    } catch (std::exception const& exception) {
        return Runtime::panic_text(number, exception.what());
    } catch (std::string const& message) {
        return Runtime::panic_text(number, message);
    } catch (char const* message) {
        return Runtime::panic_text(number, std::string(message));
    } catch (...) {
        return Runtime::panic_text(number, std::nullopt);
    }
}

// A task that nobody waits for has its panic told on standard error.
static void run_reported(std::uint64_t number, std::move_only_function<void()>& work)
{
    if (auto panic = run_numbered(number, work))
        std::fprintf(stderr, "%s\n", panic->c_str());
}

// The processors this process may run on: fewer than the machine has when it is confined to
// some of them (a container's CPU set, taskset).
static unsigned usable_processors()
{
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&allowed)));
    return std::max(1u, std::thread::hardware_concurrency());
}

struct Runtime::Pools {
    std::atomic<std::uint64_t> next_number { 1 };

    // Workers: a fixed set of threads draining one queue.
    struct NumberedTask {
        std::uint64_t number;
        Task task;
    };
    std::mutex worker_mutex;
    std::condition_variable worker_wakeup;
    std::deque<NumberedTask> worker_queue;
    bool stopping = false;
    std::vector<std::jthread> workers;

    // The blocking pool: threads made on demand, kept for a while when idle. Its state is shared
    // with the threads themselves so that a thread that retires late never outlives it.
    struct Blocking {
        std::mutex mutex;
        std::condition_variable wakeup;
        std::condition_variable all_ended;
        std::deque<std::move_only_function<void()>> queue;
        std::size_t idle = 0;
        std::size_t alive = 0;
        bool stopping = false;
    };
    std::shared_ptr<Blocking> blocking = std::make_shared<Blocking>();

    std::uint64_t take_number() { return next_number.fetch_add(1); }

    void run_worker()
    {
        for (;;) {
            NumberedTask next;
            {
                std::unique_lock lock(worker_mutex);
                worker_wakeup.wait(lock, [&] { return stopping || !worker_queue.empty(); });
                if (worker_queue.empty())
                    return;
                next = std::move(worker_queue.front());
                worker_queue.pop_front();
            }
            run_reported(next.number, next.task);
        }
    }

    static void run_blocking_thread(std::shared_ptr<Blocking> pool)
    {
        std::unique_lock lock(pool->mutex);
        for (;;) {
            if (pool->queue.empty()) {
                ++pool->idle;
                bool woken = pool->wakeup.wait_for(lock, blocking_keep_alive, [&] {
                    return pool->stopping || !pool->queue.empty();
                });
                --pool->idle;
                if (!woken || pool->queue.empty())
                    break;
            }
            auto job = std::move(pool->queue.front());
            pool->queue.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
        --pool->alive;
        pool->all_ended.notify_all();
    }

    void submit_blocking(std::move_only_function<void()> job)
    {
        std::scoped_lock lock(blocking->mutex);
        blocking->queue.push_back(std::move(job));
        if (blocking->idle >= blocking->queue.size()) {
            blocking->wakeup.notify_one();
            return;
        }
        ++blocking->alive;
        std::thread(run_blocking_thread, blocking).detach();
    }
};

Runtime::Runtime() : m_pools(std::make_unique<Pools>())
{
    auto count = usable_processors();
    for (unsigned i = 0; i < count; ++i)
        m_pools->workers.emplace_back([pools = m_pools.get()] { pools->run_worker(); });
}

Runtime::~Runtime()
{
    {
        std::scoped_lock lock(m_pools->worker_mutex);
        m_pools->stopping = true;
    }
    m_pools->worker_wakeup.notify_all();
    m_pools->workers.clear(); // Joins once the queued tasks have run.

    auto& blocking = *m_pools->blocking;
    std::unique_lock lock(blocking.mutex);
    blocking.stopping = true;
    blocking.wakeup.notify_all();
    blocking.all_ended.wait(lock, [&] { return blocking.alive == 0; });
}

void Runtime::spawn(Task task)
{
    auto number = m_pools->take_number();
    {
        std::scoped_lock lock(m_pools->worker_mutex);
        m_pools->worker_queue.push_back({ number, std::move(task) });
    }
    m_pools->worker_wakeup.notify_one();
}

void Runtime::spawn_blocking(Task task)
{
    auto number = m_pools->take_number();
    m_pools->submit_blocking(
        [number, task = std::move(task)]() mutable { run_reported(number, task); });
}

std::optional<std::string> Runtime::run_blocking_erased(std::move_only_function<void()> job)
{
    // A job may itself wait for the UI thread (a dialog), so the UI thread never waits for one.
    VERIFY(!on_ui_thread());
    auto number = m_pools->take_number();

    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::optional<std::string> panic;
    m_pools->submit_blocking([&] {
        auto outcome = run_numbered(number, job);
        std::scoped_lock lock(mutex);
        panic = std::move(outcome);
        done = true;
        ended.notify_one();
    });
    std::unique_lock lock(mutex);
    ended.wait(lock, [&] { return done; });
    return panic;
}

} // namespace framework
