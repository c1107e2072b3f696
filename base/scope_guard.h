#pragma once

#include <utility>

// Runs a callable when the scope ends, on every path out of it.
template <typename Callable>
class [[nodiscard]] ScopeGuard {
public:
    explicit ScopeGuard(Callable callable)
        : m_callable(std::move(callable))
    {
    }
    ~ScopeGuard() { m_callable(); }

    ScopeGuard(ScopeGuard const&) = delete;
    ScopeGuard& operator=(ScopeGuard const&) = delete;

private:
    Callable m_callable;
};
