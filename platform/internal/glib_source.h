#pragma once

#include <glib.h>

#include <utility>

namespace platform::internal {

// Owns a source attached to the default main context and removes it at the end. A callback that
// ends its own source by returning G_SOURCE_REMOVE calls forget() first.
class GlibSource {
  public:
    GlibSource() = default;
    explicit GlibSource(guint id) : m_id(id) {}
    ~GlibSource() { reset(); }

    GlibSource(GlibSource&& other) noexcept : m_id(std::exchange(other.m_id, 0)) {}
    GlibSource& operator=(GlibSource&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_id = std::exchange(other.m_id, 0);
        }
        return *this;
    }
    GlibSource(GlibSource const&) = delete;
    GlibSource& operator=(GlibSource const&) = delete;

    void forget() { m_id = 0; }
    void reset()
    {
        if (m_id != 0)
            g_source_remove(m_id);
        m_id = 0;
    }

  private:
    guint m_id = 0;
};

} // namespace platform::internal
