/*
 * Binds a Unix datagram socket at the given path and waits on it for a message that holds a wanted
 * line. Construction only records whether the bind worked. Each Await call has one deadline
 * covering all its polls and receives, and drops the messages that do not match.
 */
#include "tests/support/notify_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

NotifySocket::NotifySocket(std::string path) : m_path(std::move(path)) {
    m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than sun_path holds, so the zeroed address keeps its
    // terminator.
    m_path.copy(address.sun_path, sizeof address.sun_path - 1);
    m_bound = ::bind(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
}

NotifySocket::~NotifySocket() { ::close(m_fd); }

std::string NotifySocket::Await(const std::string &line, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd watch{m_fd, POLLIN, 0};
        // The time left is recomputed on each pass, so dropped messages never stretch the wait
        // past the deadline.
        if (left.count() <= 0 || ::poll(&watch, 1, static_cast<int>(left.count())) <= 0)
            return {};
        char buffer[4096];
        const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            continue;
        const std::string message(buffer, static_cast<std::size_t>(got));
        // Wrapping both sides in line feeds matches only whole lines: for the line READY=1, a
        // message "READY=1\nSTATUS=x" matches, but "READY=10" does not.
        if (("\n" + message + "\n").find("\n" + line + "\n") != std::string::npos)
            return message;
    }
}
