#include "core/descriptor.h"

#include <fcntl.h>
#include <unistd.h>

Descriptor::~Descriptor() {
    if (m_fd >= 0)
        ::close(m_fd);
}

// Data a failing close reports (NFS, quotas) may never reach the disk, so callers count it as a
// failed write. EINTR is not retried: on Linux the descriptor is gone either way.
bool Descriptor::Close() {
    const int fd = m_fd;
    m_fd = -1;
    return ::close(fd) == 0;
}

bool ClearNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}
