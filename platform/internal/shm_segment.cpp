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

// Whether a process other than this one has the segment mapped.
static bool mapped_elsewhere(int shmid)
{
    shmid_ds status {};
    return shmctl(shmid, IPC_STAT, &status) == 0 && status.shm_nattch >= 2;
}

bool ShmSegment::attach_to_server()
{
    XErrorTrap trap(m_display);
    XShmAttach(m_display, &m_info);
    m_server_attached = !trap.failed();
    // A server in another IPC namespace (outside the program's container) or on another machine
    // maps whatever segment has this id there, when one does: the server has ours only when ours
    // has a second mapping. Reading into another's segment would write the screen into it.
    if (m_server_attached && !mapped_elsewhere(m_info.shmid)) {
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
