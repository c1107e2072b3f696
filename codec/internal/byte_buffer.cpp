#include "codec/internal/byte_buffer.h"

#include <new>

namespace codec::internal {

bool ByteBuffer::reserve(std::size_t size)
{
    if (size <= m_capacity && m_data)
        return true;
    m_data.reset();
    m_capacity = 0;
    m_data.reset(new (std::nothrow) std::uint8_t[size == 0 ? 1 : size]);
    if (!m_data)
        return false;
    m_capacity = size;
    return true;
}

} // namespace codec::internal
