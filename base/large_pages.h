#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <new>
#include <cstdint>
#include <utility>

// Memory for large buffers in 2 MiB pages where the system offers them (transparent huge pages
// on request): on the virtual machines this program was measured on, the first touch of fresh
// memory in 4 KiB pages cost about 2.5 ms per MiB, far more than the work done in it, and a few
// milliseconds per screen in 2 MiB pages. Small sizes come from the allocator as usual.
class LargeBuffer {
  public:
    LargeBuffer() = default;
    ~LargeBuffer() { reset(); }
    LargeBuffer(LargeBuffer&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
          m_mapped(std::exchange(other.m_mapped, 0))
    {
    }
    LargeBuffer& operator=(LargeBuffer&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_data = std::exchange(other.m_data, nullptr);
            m_size = std::exchange(other.m_size, 0);
            m_mapped = std::exchange(other.m_mapped, 0);
        }
        return *this;
    }
    LargeBuffer(LargeBuffer const&) = delete;
    LargeBuffer& operator=(LargeBuffer const&) = delete;

    // size bytes, not initialised; empty (a null data()) when the memory cannot be had.
    static LargeBuffer allocate(std::size_t size)
    {
        LargeBuffer buffer;
        if (size >= large_page) {
            auto mapped = (size + large_page - 1) / large_page * large_page;
            void* address = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                                 -1, 0);
            if (address == MAP_FAILED)
                return buffer;
            // Advice only: without it the memory is the same, in small pages.
            (void)madvise(address, mapped, MADV_HUGEPAGE);
            buffer.m_data = static_cast<std::uint8_t*>(address);
            buffer.m_mapped = mapped;
        } else {
            buffer.m_data = new (std::nothrow) std::uint8_t[size];
            if (!buffer.m_data)
                return buffer;
        }
        buffer.m_size = size;
        return buffer;
    }

    std::uint8_t* get() const { return m_data; }
    std::size_t size() const { return m_size; }

    void reset()
    {
        if (m_mapped)
            munmap(m_data, m_mapped);
        else
            delete[] m_data;
        m_data = nullptr;
        m_size = 0;
        m_mapped = 0;
    }

  private:
    static constexpr std::size_t large_page = std::size_t(2) << 20;

    std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_mapped = 0; // the mapping's length, 0 for memory from the allocator
};
