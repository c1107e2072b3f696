#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform::internal {

// A private System V shared-memory segment mapped into this process and, once attached, into
// the X server of one connection from open_own_display. It is marked for removal as soon as
// both sides have it mapped, so the system frees it even when the process dies.
class ShmSegment {
  public:
    // Null when the system refuses a segment of that size.
    static std::unique_ptr<ShmSegment> create(Display* display, std::size_t size);
    ~ShmSegment();
    ShmSegment(ShmSegment const&) = delete;
    ShmSegment& operator=(ShmSegment const&) = delete;

    // Lets the X server map the segment. False when it cannot, or maps another segment of the
    // same id (a remote display, another IPC namespace), which a pixel of the default visual
    // sent through the segment tells; the segment is then of no use for reading the screen.
    bool attach_to_server();

    XShmSegmentInfo* info() { return &m_info; }
    std::uint8_t* data() { return reinterpret_cast<std::uint8_t*>(m_info.shmaddr); }

  private:
    explicit ShmSegment(Display* display);

    Display* m_display;
    XShmSegmentInfo m_info {};
    bool m_mapped = false;
    bool m_server_attached = false;
    bool m_removal_marked = false;
};

} // namespace platform::internal
