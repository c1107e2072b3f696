/*
 * Grows the scratch buffer only when a request exceeds its current block; a zero request still
 * allocates one byte.
 */
#include "codec/internal/byte_buffer.h"

namespace codec::internal {

bool ByteBuffer::reserve(std::size_t size)
{
    if (size <= m_data.size() && m_data.get())
        return true;
    m_data = LargeBuffer::allocate(size == 0 ? 1 : size);
    return m_data.get() != nullptr;
}

} // namespace codec::internal
