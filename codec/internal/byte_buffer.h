#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace codec::internal {

// Scratch memory that keeps its largest size from use to use, never initialised.
class ByteBuffer {
  public:
    // Makes room for size bytes; the old contents are not kept. False when the memory cannot be
    // had.
    bool reserve(std::size_t size);

    std::uint8_t* data() { return m_data.get(); }
    std::uint8_t const* data() const { return m_data.get(); }

  private:
    std::unique_ptr<std::uint8_t[]> m_data;
    std::size_t m_capacity = 0;
};

} // namespace codec::internal
