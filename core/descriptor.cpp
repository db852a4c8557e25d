#include "core/descriptor.h"

#include <cerrno>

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

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO; // took nothing, with no reason of its own
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool ClearNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}
