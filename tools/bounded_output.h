#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

// An output descriptor (standard output or error) written by a thread of its own, so that a
// reader who stops reading never stalls the program. Text that does not fit in the bound is
// dropped whole. A regular file has no reader to wait for: it takes every text, written at once
// and with no bound. After a failed write (a closed pipe, a full disk) everything is dropped.
class BoundedOutput {
public:
    // Start the thread only after the signal mask is set: it inherits it.
    BoundedOutput(int fd, std::size_t limit);
    BoundedOutput(const BoundedOutput &) = delete;
    BoundedOutput &operator=(const BoundedOutput &) = delete;
    // Does not wait: the thread may be blocked in a write for ever, so it is left to end with
    // the process.
    ~BoundedOutput();

    // Queues text (a regular file: writes it); false when it was dropped because the bound was
    // reached.
    bool Write(const std::string &text);
    // Waits until everything queued has been written, but not past deadline.
    void Flush(std::chrono::steady_clock::time_point deadline);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};
