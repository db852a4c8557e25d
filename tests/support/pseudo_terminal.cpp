/*
 * Holds one openpty pair and closes both ends in its destructor. Helpers read and write the
 * master, and count unread bytes at either end with FIONREAD. Free functions fill a non-blocking
 * port until it would block, wait for bytes to reach the slave, and count this process's
 * descriptors on a path through /proc/self/fd.
 */
#include "tests/support/pseudo_terminal.h"

#include <filesystem>
#include <stdexcept>
#include <thread>

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

PseudoTerminal::PseudoTerminal() {
    // openpty writes the slave's device name here; zeroing the buffer keeps it terminated.
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    // A program the test starts must not hold the display's end open behind the test's back.
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    m_device = name;
}

PseudoTerminal::~PseudoTerminal() {
    CloseMaster();
    ::close(m_slave);
}

std::vector<std::uint8_t> PseudoTerminal::ReadMaster(std::size_t count,
                                                     std::chrono::milliseconds quiet) const {
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < count) {
        pollfd watch{m_master, POLLIN, 0};
        // Stops on a quiet spell or a poll error, and also when poll reports some other event,
        // such as a hang-up, without POLLIN.
        if (::poll(&watch, 1, static_cast<int>(quiet.count())) <= 0 || !(watch.revents & POLLIN))
            break;
        std::uint8_t chunk[512];
        // Asks for no more than is still wanted, so the result never holds more than count bytes.
        const ssize_t n = ::read(m_master, chunk, std::min(sizeof chunk, count - bytes.size()));
        if (n <= 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

void PseudoTerminal::WriteMaster(const std::vector<std::uint8_t> &bytes) const {
    // A short write counts as a failure just as an error does; nothing is retried.
    if (::write(m_master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("write to the master failed");
}

void PseudoTerminal::WriteMaster(const std::string &bytes) const {
    WriteMaster(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

int PseudoTerminal::PendingAtMaster() const {
    // Stays -1 when the ioctl fails, for instance on the master after CloseMaster.
    int pending = -1;
    ::ioctl(m_master, FIONREAD, &pending);
    return pending;
}

int PseudoTerminal::PendingAtSlave() const {
    int pending = -1;
    ::ioctl(m_slave, FIONREAD, &pending);
    return pending;
}

void PseudoTerminal::CloseMaster() {
    if (m_master >= 0)
        ::close(m_master);
    // Setting -1 makes a second call, including the destructor's, do nothing.
    m_master = -1;
}

int DescriptorsOpenOn(const std::string &path) {
    int count = 0;
    std::error_code error;
    // Errors are swallowed: a folder that cannot be listed, or a link that cannot be read, simply
    // adds nothing to the count.
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd", error))
        if (std::filesystem::read_symlink(entry.path(), error) == path)
            ++count;
    return count;
}

void FillUntilBlocked(int port) {
    // The kernel may still move a little between the pair's buffers, so fill until a write fails
    // even after a pause.
    const std::vector<std::uint8_t> chunk(4096, 0x55);
    for (bool full = false; !full;) {
        while (::write(port, chunk.data(), chunk.size()) > 0) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The buffers count as full only when even a one-byte write fails with EAGAIN after the
        // pause; any other outcome starts another round.
        full = ::write(port, chunk.data(), 1) < 0 && errno == EAGAIN;
    }
}

int AwaitPendingAtSlave(const PseudoTerminal &pty, int count) {
    // 100 tries of 10 ms bound the wait at about a second; the count seen last is returned, so it
    // may still be below count.
    for (int tries = 0; tries < 100 && pty.PendingAtSlave() < count; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return pty.PendingAtSlave();
}
