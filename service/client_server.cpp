/*
 * Serves newline-ended text lines to many clients over a Unix-domain or TCP socket, driven by Qt
 * socket notifiers on non-blocking descriptors. Listen or ListenTcp makes a listener, and Watch
 * gives it a notifier that calls Accept. Each accepted descriptor becomes a Connection under a new
 * Client number, with a read notifier feeding Read and Deliver and a write notifier feeding Flush.
 * Limits cap the number of clients, a line's length and the output waiting to be sent, and every
 * way a client ends passes through Remove, which tells the gone handler. Handlers may call Send,
 * Drop or Close in turn, so each step looks its client up again rather than keeping an iterator.
 */
#include "service/client_server.h"

#include <QTimer>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

bool FillAddress(const std::string &path, sockaddr_un &address) {
    address = {};
    address.sun_family = AF_UNIX;
    // An empty path is refused, and so is one of sizeof sun_path bytes or more, since memcpy also
    // copies the terminating NUL.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

std::string Failure(const std::string &what, const std::string &path, int error) {
    return "can't " + what + " " + path + ": " + std::strerror(error);
}

// Whether a service already answers at path.
bool Answers(const sockaddr_un &address) {
    // A connect that succeeds means a live listener; a socket file left behind by a process that
    // has ended refuses, so Listen may unlink it.
    const Descriptor probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    return probe.Valid() && ::connect(probe.Get(), reinterpret_cast<const sockaddr *>(&address),
                                      sizeof address) == 0;
}

} // namespace

ClientServer::ClientServer(Limits limits, Handlers handlers, QObject *parent)
    : QObject(parent), m_limits(limits), m_handlers(std::move(handlers)) {}

// Clearing the handlers first means that the removals Close makes call none of them.
ClientServer::~ClientServer() {
    // The owner that would be told may be gone already.
    m_handlers = {};
    Close();
}

std::string ClientServer::Listen(const std::string &path) {
    sockaddr_un address;
    if (!FillAddress(path, address))
        return "can't listen on " + path + ": a socket path holds 1 to " +
               std::to_string(sizeof address.sun_path - 1) + " bytes";
    struct stat existing {};
    // lstat does not follow a symbolic link, so a link at path counts as another kind of file.
    if (::lstat(path.c_str(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode))
            return "can't listen on " + path + ": another kind of file is there";
        if (Answers(address))
            return "can't listen on " + path + ": another service answers there";
        ::unlink(path.c_str());
    }
    Descriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!listener.Valid())
        return Failure("make a socket for", path, errno);
    // The mode is set as the file is made, so that no other user can connect in between.
    const mode_t mask = ::umask(0117);
    const int bound =
        ::bind(listener.Get(), reinterpret_cast<const sockaddr *>(&address), sizeof address);
    // errno is saved straight after bind so that the umask call cannot overwrite it.
    const int bindError = errno;
    ::umask(mask);
    if (bound != 0)
        return Failure("listen on", path, bindError);
    // The second lstat records the device and inode of the socket just made, so that StopListening
    // can later tell it apart from a file someone else put at the path.
    if (::listen(listener.Get(), 16) != 0 || ::lstat(path.c_str(), &existing) != 0) {
        const int error = errno;
        ::unlink(path.c_str());
        return Failure("listen on", path, error);
    }
    // The old listener stops only once the new one is ready, so a failed Listen leaves the running
    // one in place. It runs before m_path changes, so the old path is the one unlinked.
    StopListening();
    m_device = existing.st_dev;
    m_inode = existing.st_ino;
    m_path = path;
    Watch(std::move(listener));
    return {};
}

std::string ClientServer::ListenTcp(const std::string &address, std::uint16_t port) {
    const std::string where = address + " port " + std::to_string(port);
    sockaddr_storage storage{};
    socklen_t length = 0;
    auto *v4 = reinterpret_cast<sockaddr_in *>(&storage);
    auto *v6 = reinterpret_cast<sockaddr_in6 *>(&storage);
    // IPv4 is tried first; an address such as ::1 fails there and is parsed as IPv6. Host names
    // are not resolved.
    if (::inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        length = sizeof *v4;
    } else if (::inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        length = sizeof *v6;
    } else {
        return "can't listen on " + where + ": not a numeric IPv4 or IPv6 address";
    }
    Descriptor listener(::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!listener.Valid())
        return Failure("make a socket for", where, errno);
    // A restarted service takes its port back while the old connections linger in TIME_WAIT.
    const int on = 1;
    ::setsockopt(listener.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(listener.Get(), reinterpret_cast<const sockaddr *>(&storage), length) != 0 ||
        ::listen(listener.Get(), 16) != 0)
        return Failure("listen on", where, errno);
    // With m_path empty, StopListening unlinks no file for a TCP listener.
    m_path.clear();
    Watch(std::move(listener));
    return {};
}

void ClientServer::Watch(Descriptor listener) {
    m_listener = std::move(listener);
    m_accepter = std::make_unique<QSocketNotifier>(m_listener.Get(), QSocketNotifier::Read);
    connect(m_accepter.get(), &QSocketNotifier::activated, this, [this] { Accept(); });
}

void ClientServer::Close() {
    // Remove erases the entry, so begin() moves on and the loop ends; each client is reported gone
    // as Dropped.
    while (!m_clients.empty())
        Remove(m_clients.begin()->first, Gone::Dropped);
    StopListening();
}

void ClientServer::StopListening() {
    m_accepter.reset();
    if (!m_listener.Valid())
        return;
    m_listener.Close();
    if (m_path.empty())
        return;
    // Another service may have taken the path over since; its socket stays.
    struct stat now {};
    if (::lstat(m_path.c_str(), &now) == 0 && now.st_dev == m_device && now.st_ino == m_inode)
        ::unlink(m_path.c_str());
}

void ClientServer::Accept() {
    // A few at a time, so that a storm of connections cannot starve the clients' input.
    for (int i = 0; i < 16; ++i) {
        Descriptor fd(::accept4(m_listener.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd.Valid()) {
            // Out of descriptors the connection stays pending and the socket readable; a pause
            // keeps that from spinning the loop.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                m_accepter->setEnabled(false);
                QTimer::singleShot(100, this, [this] {
                    if (m_accepter)
                        m_accepter->setEnabled(true);
                });
            }
            return;
        }
        // Past the limit, the busy text is sent once without waiting, and the descriptor closes as
        // fd leaves scope at continue.
        if (m_clients.size() >= m_limits.clients) {
            (void)!::send(fd.Get(), m_busy.data(), m_busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (m_handlers.busy)
                m_handlers.busy();
            continue;
        }
        // Client numbers only grow, so a late callback for a removed client finds no entry and
        // does nothing.
        const Client client = m_next++;
        Connection &connection = m_clients[client];
        connection.reader = std::make_unique<QSocketNotifier>(fd.Get(), QSocketNotifier::Read);
        connection.writer = std::make_unique<QSocketNotifier>(fd.Get(), QSocketNotifier::Write);
        // A writable socket would wake the writer constantly, so it stays off until Flush leaves
        // output waiting.
        connection.writer->setEnabled(false);
        connection.fd = std::move(fd);
        connect(connection.reader.get(), &QSocketNotifier::activated, this,
                [this, client] { Read(client); });
        connect(connection.writer.get(), &QSocketNotifier::activated, this,
                [this, client] { Flush(client); });
        if (m_handlers.connected)
            m_handlers.connected(client);
    }
}

void ClientServer::Read(Client client) {
    const auto it = m_clients.find(client);
    if (it == m_clients.end())
        return;
    char buffer[16384];
    // One read a wake-up: the notifier calls again while more waits, in turn with the others.
    const ssize_t got = ::read(it->second.fd.Get(), buffer, sizeof buffer);
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    // A read of 0 is end of file, reported as Closed; any other error is reported as Failed.
    if (got <= 0) {
        Remove(client, got == 0 ? Gone::Closed : Gone::Failed);
        return;
    }
    m_clients.at(client).in.append(buffer, static_cast<std::size_t>(got));
    Deliver(client);
}

// Returns whether the client still exists. start marks how much of in is consumed, and in is
// trimmed only when no full line is left. skipping drops the rest of an overlong line. For
// example, with a limit of 10, 15 bytes without a newline are cleared and reported once; a later
// "abc\nxy" ends the skipped line, drops "abc" and keeps "xy".
bool ClientServer::Deliver(Client client) {
    std::size_t start = 0;
    while (true) {
        auto it = m_clients.find(client);
        if (it == m_clients.end())
            return false;
        Connection &connection = it->second;
        const std::size_t end = connection.in.find('\n', start);
        if (end == std::string::npos) {
            connection.in.erase(0, start);
            if (connection.skipping) {
                connection.in.clear();
            } else if (connection.in.size() > m_limits.line) {
                connection.in.clear();
                connection.skipping = true;
                if (m_handlers.overlong)
                    m_handlers.overlong(client);
            }
            return m_clients.contains(client);
        }
        std::string line = connection.in.substr(start, end - start);
        start = end + 1;
        if (connection.skipping) {
            connection.skipping = false;
            continue;
        }
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A whole line that arrives in one read can exceed the limit without going through the
        // branch above. It is reported and not delivered, and its length is measured after the
        // carriage return is removed.
        if (line.size() > m_limits.line) {
            if (m_handlers.overlong)
                m_handlers.overlong(client);
        } else if (m_handlers.line) {
            m_handlers.line(client, line);
        }
    }
}

void ClientServer::Send(Client client, std::string_view line) {
    const auto it = m_clients.find(client);
    if (it == m_clients.end())
        return;
    Connection &connection = it->second;
    // For example, with an output limit of 1000, 990 bytes queued and a 10-byte line, the line and
    // its newline make 1001, so the client is removed as NotReading.
    if (connection.out.size() + line.size() + 1 > m_limits.output) {
        Remove(client, Gone::NotReading);
        return;
    }
    connection.out.append(line);
    connection.out += '\n';
    Flush(client);
}

void ClientServer::Flush(Client client) {
    const auto it = m_clients.find(client);
    if (it == m_clients.end())
        return;
    Connection &connection = it->second;
    while (!connection.out.empty()) {
        const ssize_t sent = ::send(connection.fd.Get(), connection.out.data(),
                                    connection.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && errno == EINTR)
            continue;
        // EAGAIN means the socket's buffer is full; the writer, enabled below, calls Flush again
        // once there is room.
        if (sent < 0 && errno == EAGAIN)
            break;
        if (sent < 0) {
            Remove(client, Gone::Failed);
            return;
        }
        connection.out.erase(0, static_cast<std::size_t>(sent));
    }
    connection.writer->setEnabled(!connection.out.empty());
}

void ClientServer::Drop(Client client) {
    if (m_clients.contains(client))
        Remove(client, Gone::Dropped);
}

void ClientServer::Remove(Client client, Gone why) {
    const auto it = m_clients.find(client);
    if (it == m_clients.end())
        return;
    // The notifiers may be the ones whose signal is being handled; they go once it returns.
    it->second.reader->setEnabled(false);
    it->second.writer->setEnabled(false);
    it->second.reader.release()->deleteLater();
    it->second.writer.release()->deleteLater();
    // The entry is erased before the gone handler runs, so a Send or Drop made from that handler
    // finds nothing.
    m_clients.erase(it);
    if (m_handlers.gone)
        m_handlers.gone(client, why);
}
