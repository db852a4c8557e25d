/*
 * Defines __wrap_write and __wrap_send for the linker's --wrap option: each one makes the real
 * call and passes its result through Counted. Only calls on the descriptor chosen by CountWritesTo
 * are counted, recording start times, the number of calls and the largest size asked for. On one
 * chosen call number, an action runs. The counters are atomics and the list of starts is guarded
 * by a mutex, so writes from other threads are counted too.
 */
#include "tests/support/write_counter.h"

#include <atomic>
#include <cerrno>
#include <mutex>

#include <sys/types.h>

namespace {
std::atomic<int> g_fd{-1};
std::atomic<int> g_calls{0};
std::atomic<std::size_t> g_largest{0};
int g_actionCall = 0;
std::function<void()> g_action;
std::mutex g_startsMutex;
std::vector<std::chrono::steady_clock::time_point> g_starts;
} // namespace

extern "C" ssize_t __real_write(int fd, const void *buffer, size_t count);
extern "C" ssize_t __real_send(int fd, const void *buffer, size_t count, int flags);

namespace {

ssize_t Counted(int fd, size_t count, std::chrono::steady_clock::time_point start, ssize_t result) {
    // Calls on any other descriptor pass through untouched.
    if (fd != g_fd.load())
        return result;
    {
        const std::lock_guard lock(g_startsMutex);
        g_starts.push_back(start);
    }
    const int call = ++g_calls;
    // Records the size requested, not the number of bytes the call wrote.
    if (count > g_largest.load())
        g_largest = count;
    // Calls are numbered from 1, so a call number of 0 never fires. The action runs after the real
    // call returns, and errno is restored so the caller still sees that call's own errno.
    if (g_action && call == g_actionCall) {
        const int saved = errno;
        g_action();
        errno = saved;
    }
    return result;
}

} // namespace

extern "C" ssize_t __wrap_write(int fd, const void *buffer, size_t count) {
    const auto start = std::chrono::steady_clock::now();
    // The time is taken before the real call, so each recorded start marks when a write began.
    return Counted(fd, count, start, __real_write(fd, buffer, count));
}

extern "C" ssize_t __wrap_send(int fd, const void *buffer, size_t count, int flags) {
    const auto start = std::chrono::steady_clock::now();
    return Counted(fd, count, start, __real_send(fd, buffer, count, flags));
}

void CountWritesTo(int fd, int call, std::function<void()> action) {
    g_actionCall = call;
    g_action = std::move(action);
    g_calls = 0;
    g_largest = 0;
    {
        const std::lock_guard lock(g_startsMutex);
        g_starts.clear();
    }
    // The descriptor is set last, after the counters and starts are reset, so a counted call never
    // adds to the previous round's values.
    g_fd = fd;
}

int CountedWrites() { return g_calls.load(); }

std::size_t LargestCountedWrite() { return g_largest.load(); }

std::vector<std::chrono::steady_clock::time_point> CountedWriteStarts() {
    const std::lock_guard lock(g_startsMutex);
    // Returns a copy made under the lock.
    return g_starts;
}
