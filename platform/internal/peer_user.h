#pragma once

#include <sys/socket.h>
#include <unistd.h>

namespace platform::internal {

// Whether the process at the other end of a connected unix socket runs as our user.
inline bool peer_is_same_user(int fd)
{
    struct ucred credentials {};
    socklen_t size = sizeof(credentials);
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           credentials.uid == geteuid();
}

} // namespace platform::internal
