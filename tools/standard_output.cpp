#include "tools/standard_output.h"

#include <cerrno>
#include <cstdio>

#include <poll.h>
#include <unistd.h>

int FlushStandardOutput() {
    const int flushed = std::fflush(stdout) == 0 ? 0 : errno;
    if (flushed == 0 && !std::ferror(stdout))
        return 0;
    // The errno of a write that failed during an earlier print is gone; the descriptor still
    // shows the cause. A pipe without a reader signals an error to poll, and a write of nothing
    // fails as a real one did on a descriptor that takes no writes.
    pollfd watch{STDOUT_FILENO, 0, 0};
    if (::poll(&watch, 1, 0) == 1 && (watch.revents & POLLERR))
        return EPIPE;
    if (::write(STDOUT_FILENO, "", 0) < 0)
        return errno;
    return flushed != 0 ? flushed : EIO;
}
