/*
 * Runs a batch of indexed tasks on a fixed set of threads, the caller taking part as thread 0.
 * Worker threads start on the first run that needs them. run publishes the task under the mutex
 * and bumps the generation to wake them, then waits until every thread has finished its share.
 */
#include "codec/internal/worker_pool.h"

#include "base/verify.h"

namespace codec::internal {

WorkerPool::WorkerPool(unsigned threads) : m_size(threads)
{
    VERIFY(threads >= 1);
}

WorkerPool::~WorkerPool()
{
    {
        std::scoped_lock lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
}

void WorkerPool::start_threads()
{
    for (unsigned thread = 1; thread < m_size; ++thread)
        m_threads.emplace_back([this, thread] { work(thread); });
}

void WorkerPool::run(std::size_t count, std::function<void(std::size_t, unsigned)> const& task)
{
    // One task, or a pool of one, runs inline on the caller as thread 0.
    if (count <= 1 || m_size == 1) {
        for (std::size_t index = 0; index < count; ++index)
            task(index, 0);
        return;
    }
    if (m_threads.empty())
        start_threads();
    {
        std::scoped_lock lock(m_mutex);
        m_task = &task;
        m_count = count;
        m_next = 0;
        // Counts all m_size threads, the caller included. Each thread decrements it once, so run
        // cannot return while any thread still holds the task pointer.
        m_busy = m_size;
        ++m_generation;
    }
    m_wake.notify_all();
    take_tasks(0);
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return m_busy == 0; });
    m_task = nullptr;
}

// Takes the next task index until none is left, then reports this thread idle.
void WorkerPool::take_tasks(unsigned thread)
{
    std::unique_lock lock(m_mutex);
    auto const* task = m_task;
    while (m_next < m_count) {
        auto index = m_next++;
        // The lock is dropped while a task runs so that other threads can take indices meanwhile.
        lock.unlock();
        (*task)(index, thread);
        lock.lock();
    }
    if (--m_busy == 0)
        m_done.notify_one();
}

void WorkerPool::work(unsigned thread)
{
    std::size_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            // Waking only on a new generation means a worker joins each run once and ignores
            // spurious wakeups.
            m_wake.wait(lock, [&] { return m_stopping || m_generation != seen; });
            if (m_stopping)
                return;
            seen = m_generation;
        }
        take_tasks(thread);
    }
}

} // namespace codec::internal
