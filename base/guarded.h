#pragma once

#include <atomic>
#include <mutex>
#include <utility>

// A value shared between threads behind its own mutex. The lock is held only to copy or replace
// the value, never while anything else runs.
template <typename T> class Guarded {
  public:
    Guarded() = default;
    explicit Guarded(T value) : m_value(std::move(value)) {}
    Guarded(Guarded const&) = delete;
    Guarded& operator=(Guarded const&) = delete;

    T copy() const
    {
        std::scoped_lock lock(m_mutex);
        return m_value;
    }

    void replace(T value)
    {
        {
            std::scoped_lock lock(m_mutex);
            std::swap(m_value, value);
        }
        // The old value is destroyed here, outside the lock.
    }

    // Replaces the value with an empty one (an empty text, no optional value).
    void clear() { replace(T {}); }

  private:
    mutable std::mutex m_mutex;
    T m_value {};
};

// A flag that guards against a second concurrent run: it is only ever changed by exchange, and
// the caller refuses when the old value was already true.
class ExchangeFlag {
  public:
    // Stores value and answers the value it had.
    bool exchange(bool value) { return m_value.exchange(value); }
    bool is_set() const { return m_value.load(); }

  private:
    std::atomic<bool> m_value { false };
};
