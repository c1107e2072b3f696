#pragma once

#include "base/result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace framework {

using Task = std::move_only_function<void()>;

// The async run time: a fixed set of worker threads for tasks, one per processor the process
// may run on, and a growing pool of threads for blocking jobs (screen reads, dialogs, file and
// network work). Every task and job gets a number; one that throws ends alone and is reported as
// "task N panicked with message M" (or "task N panicked" when no message can be had).
class Runtime {
public:
    Runtime();
    ~Runtime();
    Runtime(Runtime const&) = delete;
    Runtime& operator=(Runtime const&) = delete;

    // Starts task on a worker and returns at once; nobody waits for it.
    void spawn(Task task);

    // Starts task on the blocking pool and returns at once; nobody waits for it. For a task that
    // waits long on something outside the program (a server that may never answer): on a worker
    // it would keep the tasks that need one waiting. One that throws is reported as a worker's.
    void spawn_blocking(Task task);

    // Runs job on the blocking pool and waits for its outcome. A job that throws gives the
    // panic text above as the error. Never called on the UI thread (a programming error): a job
    // may itself wait for the UI thread, a file dialog for one.
    template <typename T>
    Result<T> run_blocking(std::move_only_function<Result<T>()> job)
    {
        std::optional<Result<T>> outcome;
        // Assigned rather than emplaced: with emplace, g++ 12 warns that the temporary's buffer
        // is freed as a non-heap object (-Wfree-nonheap-object) for results that own memory.
        auto failure = run_blocking_erased([&] { outcome = job(); });
        if (failure)
            return fail(std::move(*failure));
        return std::move(*outcome);
    }

    // The texts of a failed task or job.
    static std::string panic_text(std::uint64_t task_number, std::optional<std::string> const& message);

private:
    // Runs job on a pool thread and blocks until it ends; the panic text when it threw.
    std::optional<std::string> run_blocking_erased(std::move_only_function<void()> job);

    struct Pools;
    std::unique_ptr<Pools> m_pools;
};

}
