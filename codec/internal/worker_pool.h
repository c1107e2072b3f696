#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace codec::internal {

// A fixed set of threads that run the tasks of one call in parallel; the calling thread takes
// part as thread 0. The threads start with the first call that has more than one task and wait
// between calls. One call at a time: the pool is used from one thread.
class WorkerPool {
  public:
    explicit WorkerPool(unsigned threads);
    ~WorkerPool();
    WorkerPool(WorkerPool const&) = delete;
    WorkerPool& operator=(WorkerPool const&) = delete;

    unsigned size() const { return m_size; }

    // Calls task(index, thread) once for every index below count, with thread below size(), and
    // returns when all calls have returned. A thread runs one task at a time.
    void run(std::size_t count,
             std::function<void(std::size_t index, unsigned thread)> const& task);

  private:
    void start_threads();
    void work(unsigned thread);
    void take_tasks(unsigned thread);

    unsigned m_size;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::function<void(std::size_t, unsigned)> const* m_task = nullptr;
    std::size_t m_count = 0;
    std::size_t m_next = 0;
    std::size_t m_generation = 0;
    unsigned m_busy = 0;
    bool m_stopping = false;
    // Last, so that the threads are joined before what they wait on is destroyed.
    std::vector<std::jthread> m_threads;
};

} // namespace codec::internal
