#pragma once

#include <cstddef>
#include <cstdint>
#include "base/large_pages.h"

#include <memory>

namespace codec::internal {

// Scratch memory that keeps its largest size from use to use, never initialised. Large buffers
// come in 2 MiB pages where the system offers them: the first touch of fresh memory in 4 KiB
// pages cost more than the work done in it (see base/large_pages.h).
class ByteBuffer {
  public:
    // Makes room for size bytes; the old contents are not kept. False when the memory cannot be
    // had.
    bool reserve(std::size_t size);

    std::uint8_t* data() { return m_data.get(); }
    std::uint8_t const* data() const { return m_data.get(); }

  private:
    LargeBuffer m_data;
};

} // namespace codec::internal
