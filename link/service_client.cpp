/*
 * Connects a client to the display service over a local stream socket and trades newline-ended
 * lines with it, each wait bounded by a deadline. Open connects without blocking, then reads the
 * greeting through ReadLine and keeps the socket only when the greeting parses and carries the
 * expected version. Exchange sends the whole request, waiting on POLLOUT whenever the socket is
 * full, then reads one reply line against the same deadline. ReadLine keeps any bytes past the
 * first line feed in m_in for the next call. Each failure goes through Fail, which records the
 * number that LastError returns.
 */
#include "link/service_client.h"

#include "core/service_protocol.h"
#include "link/process_setup.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The longest reply line taken: a list of a full queue fits many times over.
constexpr std::size_t kMaxReply = 1 << 20;

// Rounds the time left up to whole milliseconds, so 0.3 ms left gives 1 and poll does not spin
// with a zero wait before the deadline; a passed deadline gives 0, and poll then returns at once.
int MsLeft(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// Waits until fd is ready for events, a stop signal came or the deadline passed; 0 when ready,
// otherwise the error number that says why not.
int Await(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    while (true) {
        pollfd watch[2] = {{fd, events, 0}, {StopDescriptor(), POLLIN, 0}};
        // The stop descriptor is watched only when it exists; a count of 1 leaves the second entry
        // out.
        const int ready = ::poll(watch, StopDescriptor() >= 0 ? 2 : 1, MsLeft(deadline));
        // An interrupted poll is retried with the time left computed again.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return errno;
        // A stop signal that has come wins over both readiness and a time-out.
        if (StopSignal() != 0)
            return EINTR;
        if (ready == 0)
            return ETIMEDOUT;
        return 0;
    }
}

std::string AwaitFailure(int error) {
    if (error == EINTR)
        return "stopped by a signal";
    if (error == ETIMEDOUT)
        return "the service did not answer in time";
    return std::strerror(error);
}

} // namespace

ServiceConnection::~ServiceConnection() {
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string ServiceConnection::Fail(int error, std::string why) {
    m_error = error;
    return why;
}

std::string ServiceConnection::Open(const std::string &path, std::chrono::milliseconds timeout) {
    m_error = 0;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminating zero, so a path that fills the whole array is
    // refused with ENAMETOOLONG.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return Fail(path.empty() ? ENOENT : ENAMETOOLONG,
                    "a socket path holds 1 to " + std::to_string(sizeof address.sun_path - 1) +
                        " bytes");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_fd < 0)
        return Fail(errno, std::strerror(errno));
    // A local connect completes at once or fails; EAGAIN only for a full backlog.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The deadline was taken before connect, so the connect and the greeting wait together share
    // one timeout.
    if (::connect(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(m_fd);
        m_fd = -1;
        return Fail(error,
                    error == ENOENT || error == ECONNREFUSED
                        ? std::string("no service listens there (") + std::strerror(error) + ")"
                        : std::strerror(error));
    }
    std::string greeting;
    std::string error = ReadLine(greeting, deadline);
    if (error.empty()) {
        const std::optional<int> version = ParseServiceGreeting(greeting);
        // A greeting that does not parse is either a refusal, whose text after the six-character
        // "error " prefix is passed on with EBUSY, or an answer from something other than this
        // service (EPROTO).
        if (!version)
            error =
                Fail(greeting.starts_with("error ") ? EBUSY : EPROTO,
                     greeting.starts_with("error ") ? "the service refused: " + greeting.substr(6)
                                                    : "what answers there is no orvaned");
        else if (*version != kServiceProtocolVersion)
            error = Fail(EPROTO, "the service speaks version " + std::to_string(*version) +
                                     ", not " + std::to_string(kServiceProtocolVersion));
    }
    // Any failure after connect closes the socket and drops buffered bytes, so nothing from this
    // attempt is left for the next one.
    if (!error.empty()) {
        ::close(m_fd);
        m_fd = -1;
        m_in.clear();
    }
    return error;
}

std::string ServiceConnection::Exchange(std::string_view text, std::string &reply,
                                        std::chrono::milliseconds timeout) {
    m_error = 0;
    if (m_fd < 0)
        return Fail(ENOTCONN, "not connected");
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!text.empty()) {
        // Sends may be partial, so the loop advances through text; MSG_NOSIGNAL turns a closed
        // peer into an error return instead of SIGPIPE.
        const ssize_t sent = ::send(m_fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno == EAGAIN) {
            if (const int error = Await(m_fd, POLLOUT, deadline); error != 0)
                return Fail(error, AwaitFailure(error));
            continue;
        }
        if (sent < 0)
            return Fail(errno, std::string("can't send: ") + std::strerror(errno));
        text.remove_prefix(static_cast<std::size_t>(sent));
    }
    // The reply wait shares the deadline of the send, so timeout bounds the whole exchange.
    return ReadLine(reply, deadline);
}

std::string ServiceConnection::ReadLine(std::string &line,
                                        std::chrono::steady_clock::time_point deadline) {
    while (true) {
        // For a buffer holding "ok\nnext", line becomes "ok" and "next" stays for the next call.
        if (const std::size_t end = m_in.find('\n'); end != std::string::npos) {
            line = m_in.substr(0, end);
            m_in.erase(0, end + 1);
            return {};
        }
        // The limit is checked only when no line feed is buffered, so the buffer can exceed
        // kMaxReply by up to one 4096-byte read before the reply is refused.
        if (m_in.size() > kMaxReply)
            return Fail(EPROTO, "the service's reply is too long");
        if (const int error = Await(m_fd, POLLIN, deadline); error != 0)
            return Fail(error, AwaitFailure(error));
        char buffer[4096];
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got < 0)
            return Fail(errno, std::string("can't read: ") + std::strerror(errno));
        // A read of 0 bytes after poll reported input means the service closed its end.
        if (got == 0)
            return Fail(ECONNRESET, "the service closed the connection");
        m_in.append(buffer, static_cast<std::size_t>(got));
    }
}

std::string ServiceSocketPath() {
    // A set but empty ORVANE_SERVICE counts as unset.
    if (const char *service = std::getenv("ORVANE_SERVICE"); service && *service)
        return service;
    return UsersServiceSocket();
}

bool IsSocketFile(const std::string &path) {
    struct stat status {};
    return !path.empty() && ::stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}
