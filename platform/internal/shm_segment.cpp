#include "platform/internal/shm_segment.h"

#include "platform/internal/own_display.h"

#include <sys/ipc.h>
#include <sys/shm.h>

namespace platform::internal {

ShmSegment::ShmSegment(Display* display) : m_display(display)
{
    m_info.shmid = -1;
}

std::unique_ptr<ShmSegment> ShmSegment::create(Display* display, std::size_t size)
{
    std::unique_ptr<ShmSegment> segment(new ShmSegment(display));
    segment->m_info.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (segment->m_info.shmid == -1)
        return nullptr;
    void* address = shmat(segment->m_info.shmid, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1))
        return nullptr;
    segment->m_info.shmaddr = static_cast<char*>(address);
    segment->m_info.readOnly = False;
    segment->m_mapped = true;
    return segment;
}

// Whether the server's mapping of the segment is this one: a pixel written here must come back
// from a pixmap that the server drew from its mapping. How many processes map the segment cannot
// tell, as a fork of this process maps it too. The server only reads its mapping here, so
// another's segment that it maps under our id is left as it was.
static bool server_maps_this_segment(Display* display, XShmSegmentInfo& info)
{
    int screen = DefaultScreen(display);
    int depth = DefaultDepth(display, screen);
    BorrowedXImagePtr probe(XShmCreateImage(display, DefaultVisual(display, screen), depth, ZPixmap,
                                            info.shmaddr, &info, 1, 1));
    if (!probe)
        return false;
    XErrorTrap trap(display);
    Pixmap pixmap = XCreatePixmap(display, DefaultRootWindow(display), 1, 1, depth);
    GC context = XCreateGC(display, pixmap, 0, nullptr);
    auto const mask = depth >= 32 ? 0xFFFFFFFFul : (1ul << depth) - 1;
    bool same = true;
    // Two values in turn: another segment does not hold both by chance.
    for (unsigned long value : { 0x5AC3A5ul & mask, 0xA53C5Aul & mask }) {
        XPutPixel(probe.get(), 0, 0, value);
        XShmPutImage(display, pixmap, context, probe.get(), 0, 0, 0, 0, 1, 1, False);
        XImagePtr back(XGetImage(display, pixmap, 0, 0, 1, 1, AllPlanes, ZPixmap));
        if (!back || XGetPixel(back.get(), 0, 0) != value) {
            same = false;
            break;
        }
    }
    XFreeGC(display, context);
    XFreePixmap(display, pixmap);
    return !trap.failed() && same;
}

bool ShmSegment::attach_to_server()
{
    XErrorTrap trap(m_display);
    XShmAttach(m_display, &m_info);
    m_server_attached = !trap.failed();
    // A server in another IPC namespace (outside the program's container) or on another machine
    // maps whatever segment has this id there, when one does. Reading into another's segment
    // would write the screen into it.
    if (m_server_attached && !server_maps_this_segment(m_display, m_info)) {
        XErrorTrap detach_trap(m_display);
        XShmDetach(m_display, &m_info);
        (void)detach_trap.failed();
        m_server_attached = false;
    }
    // The server has mapped it (or never will): nothing needs the id any more.
    shmctl(m_info.shmid, IPC_RMID, nullptr);
    m_removal_marked = true;
    return m_server_attached;
}

ShmSegment::~ShmSegment()
{
    if (m_server_attached) {
        XErrorTrap trap(m_display);
        XShmDetach(m_display, &m_info);
        (void)trap.failed();
    }
    if (m_mapped)
        shmdt(m_info.shmaddr);
    // Only while the id is still ours: after a removal the system may hand it to a new segment.
    if (m_info.shmid != -1 && !m_removal_marked)
        shmctl(m_info.shmid, IPC_RMID, nullptr);
}

} // namespace platform::internal
