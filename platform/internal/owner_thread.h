#pragma once

#include <thread>

namespace platform::internal {

// Remembers the thread that created an object, so that calls from any other thread are caught.
class OwnerThread {
  public:
    bool is_current() const { return std::this_thread::get_id() == m_id; }

  private:
    std::thread::id m_id = std::this_thread::get_id();
};

} // namespace platform::internal
