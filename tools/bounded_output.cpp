/*
 * Hands text to a detached writer thread that shares a mutex-guarded Shared block with the object,
 * so Write only appends to a queue and wakes the thread, which takes the whole queue at once and
 * writes it outside the lock. The one condition variable carries both directions: new text for the
 * thread, and an emptied queue or a failure for Flush. A regular file, found by fstat in the
 * constructor, gets no thread and is written inside Write under the same lock.
 */
#include "tools/bounded_output.h"

#include "core/descriptor.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include <sys/stat.h>

struct BoundedOutput::Shared {
    Shared(int fd, std::size_t limit) : fd(fd), limit(limit) {}

    const int fd;
    const std::size_t limit;
    std::mutex mutex;
    std::condition_variable changed;
    std::string queued;
    // Taken by the thread and not yet written.
    std::size_t writing = 0;
    bool failed = false;
    bool regular = false;
};

BoundedOutput::BoundedOutput(int fd, std::size_t limit)
    : m_shared(std::make_shared<Shared>(fd, limit)) {
    struct stat st {};
    // If fstat fails, the descriptor is treated as not regular and gets the thread.
    m_shared->regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (m_shared->regular)
        return;
    std::thread([shared = m_shared] {
        std::unique_lock lock(shared->mutex);
        for (;;) {
            shared->changed.wait(lock, [&] { return !shared->queued.empty(); });
            const std::string text = std::move(shared->queued);
            shared->queued.clear();
            shared->writing = text.size();
            lock.unlock();
            const bool ok = WriteAll(shared->fd, text);
            lock.lock();
            shared->writing = 0;
            shared->failed = shared->failed || !ok;
            shared->changed.notify_all();
        }
    }).detach();
}

BoundedOutput::~BoundedOutput() = default;

bool BoundedOutput::Write(const std::string &text) {
    std::lock_guard lock(m_shared->mutex);
    Shared &s = *m_shared;
    if (s.failed)
        return true;
    if (s.regular) {
        s.failed = !WriteAll(s.fd, text);
        return true;
    }
    if (s.queued.size() + s.writing + text.size() > s.limit)
        return false;
    s.queued += text;
    s.changed.notify_all();
    return true;
}

void BoundedOutput::Flush(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(m_shared->mutex);
    m_shared->changed.wait_until(lock, deadline, [&] {
        return m_shared->failed || (m_shared->queued.empty() && m_shared->writing == 0);
    });
}
