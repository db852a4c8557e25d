/*
 * Connects a stream socket to a Unix socket path, retrying every 20 ms until a deadline, then
 * sends and reads newline-terminated lines. Bytes read past a line feed stay in m_in for the next
 * ReadLine. m_ended records the end of the stream or a read error; after that, ReadLine serves
 * only what is already buffered. Request and AwaitEnd are built on Send and ReadLine.
 */
#include "tests/support/service_client.h"

#include <cerrno>
#include <cstring>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

ServiceClient::ServiceClient(const std::string &path, std::chrono::milliseconds timeout) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path that does not fit with its terminator leaves the client invalid, and no connection is
    // tried.
    if (path.size() >= sizeof address.sun_path)
        return;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // Each try uses a fresh socket, since one whose connect failed is closed rather than
        // reused.
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0)
            return;
        // Every connect failure, not only the absence of a listener, is retried the same way until
        // the deadline.
        if (::connect(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
            return;
        ::close(m_fd);
        m_fd = -1;
        if (std::chrono::steady_clock::now() >= deadline)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

ServiceClient::~ServiceClient() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ServiceClient::Send(std::string_view bytes) const {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL makes a closed peer return EPIPE instead of raising SIGPIPE in the test
        // process.
        const ssize_t sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        // After a partial send, the rest goes out on the next pass.
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

std::string ServiceClient::ReadLine(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // A line already buffered is returned without touching the socket, even after the
        // connection ended.
        if (const std::size_t end = m_in.find('\n'); end != std::string::npos) {
            std::string line = m_in.substr(0, end);
            m_in.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (m_ended || left.count() <= 0)
            return {};
        pollfd watch{m_fd, POLLIN, 0};
        // After a poll timeout or error the loop goes round again, and the deadline check above
        // then returns.
        if (::poll(&watch, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the peer closed the connection; any other read error ends it as well.
        if (got <= 0)
            m_ended = true;
        else
            m_in.append(buffer, static_cast<std::size_t>(got));
    }
}

std::string ServiceClient::Request(std::string_view line) {
    if (!Send(std::string(line) + "\n"))
        return {};
    return ReadLine();
}

bool ServiceClient::AwaitEnd(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Each pass reads with the time left and throws away whatever came, whole lines and partial
    // data alike, until the stream ends or the deadline passes.
    while (!m_ended && std::chrono::steady_clock::now() < deadline) {
        ReadLine(std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now()));
        m_in.clear();
    }
    return m_ended;
}
