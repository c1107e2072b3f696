#pragma once

#include <glib.h>

#include <utility>

namespace platform::internal {

// Owns a GLib id (a main-loop source, an owned or watched bus name) and releases it at the end.
// A callback that ends its own source by returning G_SOURCE_REMOVE calls forget() first.
template <auto Release> class OwnedId {
  public:
    OwnedId() = default;
    explicit OwnedId(guint id) : m_id(id) {}
    ~OwnedId() { reset(); }

    OwnedId(OwnedId&& other) noexcept : m_id(std::exchange(other.m_id, 0)) {}
    OwnedId& operator=(OwnedId&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_id = std::exchange(other.m_id, 0);
        }
        return *this;
    }
    OwnedId(OwnedId const&) = delete;
    OwnedId& operator=(OwnedId const&) = delete;

    void forget() { m_id = 0; }
    void reset()
    {
        if (m_id != 0)
            Release(m_id);
        m_id = 0;
    }

  private:
    guint m_id = 0;
};

inline void remove_source(guint id)
{
    g_source_remove(id);
}

// A source attached to the default main context.
using GlibSource = OwnedId<remove_source>;

} // namespace platform::internal
