/*
 * Stands in for write() when the program is linked with --wrap=write, counting the calls on one
 * chosen descriptor and the largest count asked for before passing each call on.
 */
#include "tests/link/write_counter.h"

#include <atomic>

#include <sys/types.h>

namespace {
std::atomic<int> g_fd{-1};
std::atomic<int> g_calls{0};
std::atomic<std::size_t> g_largest{0};
} // namespace

extern "C" ssize_t __real_write(int fd, const void *buffer, size_t count);

// Writes to any other descriptor pass straight through uncounted.
extern "C" ssize_t __wrap_write(int fd, const void *buffer, size_t count) {
    if (fd == g_fd.load()) {
        ++g_calls;
        if (count > g_largest.load())
            g_largest = count;
    }
    return __real_write(fd, buffer, count);
}

void CountWritesTo(int fd) {
    g_calls = 0;
    g_largest = 0;
    g_fd = fd;
}

int CountedWrites() { return g_calls.load(); }

std::size_t LargestCountedWrite() { return g_largest.load(); }
