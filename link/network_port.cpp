/*
 * Opens TCP connections for network ports, sets the far serial line over telnet, and ends
 * connections without losing output. The name lookup runs on a detached thread that signals an
 * eventfd. Every wait goes through AwaitEvent, which treats the awaited event as one unit for
 * Transfer's bounded wait: the lookup, a non-blocking connect, each negotiation answer and the
 * peer's close. ConnectTcp gives the lookup and all connect attempts one shared deadline.
 */
#include "link/network_port.h"

#include "link/port_transfer.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using AddressList = std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)>;

// A name lookup on a thread of its own: getaddrinfo has no time-out, and a name server that does
// not answer would hold the window far beyond kConnectLimit. The thread and the caller share the
// record, so a lookup the caller gave up on finishes on its own and frees it.
struct Lookup {
    std::string host;
    std::string service;
    std::mutex mutex;
    // Until the thread stores its result, this reads as EAI_SYSTEM with error 0. The caller reads
    // these fields only under the mutex, after done fired.
    int status = EAI_SYSTEM;
    int error = 0;
    // Freed exactly once: Resolve either takes it with std::exchange or leaves it for the
    // destructor.
    addrinfo *result = nullptr;
    // Readable once the lookup ended.
    int done = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);

    // Runs when the last of the caller and the thread lets go, so an abandoned lookup still frees
    // its addresses and its eventfd.
    ~Lookup() {
        if (result)
            ::freeaddrinfo(result);
        if (done >= 0)
            ::close(done);
    }
};

void *RunLookup(void *argument) {
    // The thread owns a heap-allocated shared_ptr copy, deleted on return, which keeps the record
    // alive however long getaddrinfo takes.
    const std::unique_ptr<std::shared_ptr<Lookup>> owner(
        static_cast<std::shared_ptr<Lookup> *>(argument));
    Lookup &lookup = **owner;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo *result = nullptr;
    const int status = ::getaddrinfo(lookup.host.c_str(), lookup.service.c_str(), &hints, &result);
    // errno is saved at once, before the lock or anything else can change it. It matters only for
    // EAI_SYSTEM.
    const int error = errno;
    {
        const std::lock_guard lock(lookup.mutex);
        lookup.status = status;
        lookup.error = error;
        lookup.result = result;
    }
    const std::uint64_t one = 1;
    // Adding one to the eventfd counter makes it readable, which ends the caller's wait.
    [[maybe_unused]] const ssize_t written = ::write(lookup.done, &one, sizeof one);
    return nullptr;
}

// A name server that did not answer gives EAGAIN. EAI_SYSTEM gives its saved errno, or EIO when
// that was zero. Any other status, an unknown name among them, gives kUnknownHost.
std::uint32_t LookupError(int status, int error) {
    switch (status) {
    case EAI_AGAIN:
        return EAGAIN;
    case EAI_MEMORY:
        return ENOMEM;
    case EAI_SYSTEM:
        return error != 0 ? static_cast<std::uint32_t>(error) : EIO;
    default:
        return kUnknownHost;
    }
}

// Moves "one unit" once done() holds, so that Transfer's bounded wait serves waits for an event.
std::uint32_t AwaitEvent(int fd, Direction direction, const std::function<ssize_t()> &step,
                         PortClock::duration limit, std::uint32_t timeout) {
    // The step ignores the one-byte buffer and reports 1 once done, so moved becomes 1 only when
    // the event happened.
    std::byte unit{};
    std::uint32_t moved = 0;
    const std::uint32_t error = Transfer(
        fd, direction, [&step](std::byte *, std::size_t) { return step(); }, &unit, 1, moved, limit,
        std::nullopt);
    if (error != 0)
        return error;
    // The wait ended without an error and without the event, so the caller's time-out number is
    // returned.
    return moved == 1 ? 0 : timeout;
}

std::uint32_t Resolve(const NetworkAddress &address, PortClock::time_point deadline,
                      AddressList &list) {
    auto lookup = std::make_shared<Lookup>();
    if (lookup->done < 0)
        return LastError();
    lookup->host = address.host;
    lookup->service = std::to_string(address.port);
    // The thread's own copy of the record lets it outlive this function when the wait ends first.
    auto *argument = new std::shared_ptr<Lookup>(lookup);
    pthread_attr_t attributes;
    ::pthread_attr_init(&attributes);
    ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int started = ::pthread_create(&thread, &attributes, RunLookup, argument);
    ::pthread_attr_destroy(&attributes);
    if (started != 0) {
        // The thread never started, so its copy is freed here. pthread_create returns its error
        // number rather than setting errno.
        delete argument;
        return static_cast<std::uint32_t>(started);
    }
    const int done = lookup->done;
    const std::uint32_t waited = AwaitEvent(
        done, Direction::Read,
        [done] {
            std::uint64_t count = 0;
            // The non-blocking read succeeds only once the thread wrote the counter. Until then it
            // fails with EAGAIN, and the wait goes on.
            return ::read(done, &count, sizeof count) > 0 ? ssize_t{1} : ssize_t{-1};
        },
        deadline - PortClock::now(), kNoConnection);
    if (waited != 0)
        return waited;
    const std::lock_guard lock(lookup->mutex);
    if (lookup->status != 0)
        return LookupError(lookup->status, lookup->error);
    // The list takes the addresses out of the record, so the destructor does not free them a
    // second time.
    list.reset(std::exchange(lookup->result, nullptr));
    return 0;
}

// A step of a non-blocking connect: done once the socket has a peer, failed with the error the
// socket holds, EAGAIN while the connection is being made.
ssize_t ConnectStep(int fd) {
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return -1;
    if (error != 0) {
        errno = error;
        return -1;
    }
    sockaddr_storage peer{};
    socklen_t peerLength = sizeof peer;
    // SO_ERROR is zero both while connecting and once connected. getpeername tells the two apart
    // by succeeding only when a peer is there.
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerLength) == 0)
        return 1;
    errno = EAGAIN;
    return -1;
}

std::uint32_t ConnectTo(const addrinfo &address, PortClock::time_point deadline, int &fd) {
    const int socket = ::socket(
        address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
    if (socket < 0)
        return LastError();
    std::uint32_t error = 0;
    // EINPROGRESS is the normal answer of a non-blocking connect. The wait below finds out how it
    // ends.
    if (::connect(socket, address.ai_addr, address.ai_addrlen) != 0 && errno != EINPROGRESS)
        error = LastError();
    if (error == 0)
        error = AwaitEvent(
            socket, Direction::Write, [socket] { return ConnectStep(socket); },
            deadline - PortClock::now(), kNoConnection);
    // A failed attempt closes its own socket, so fd stays untouched and the next address starts
    // afresh.
    if (error != 0) {
        ::close(socket);
        return error;
    }
    // Single bytes go out at once, the probe's among them; an upload gathers its own (CorkOutput).
    const int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    fd = socket;
    return 0;
}

// Waits for the server's answer to the step just queued, reading through telnet.
std::uint32_t AwaitAnswer(int fd, TelnetComPort &telnet, const std::function<bool()> &answered) {
    return AwaitEvent(
        fd, Direction::Read,
        [&] {
            std::byte dropped[512];
            const ssize_t n = telnet.Receive(fd, dropped, sizeof dropped);
            // Checked after every read, so an answer that arrived in this read ends the wait at
            // once.
            if (answered())
                return ssize_t{1};
            // Bytes came but not the answer, so EAGAIN sends Transfer back to waiting. A 0 or -1
            // from Receive passes on as it is.
            if (n > 0) {
                errno = EAGAIN;
                return ssize_t{-1};
            }
            return n;
        },
        kAnswerLimit, kNoComPortServer);
}

} // namespace

std::uint32_t ConnectTcp(const NetworkAddress &address, int &fd) {
    const auto deadline = PortClock::now() + kConnectLimit;
    AddressList list(nullptr, &::freeaddrinfo);
    if (const std::uint32_t error = Resolve(address, deadline, list))
        return error;
    // Returned as it stands only when no entry was tried. Otherwise it holds the last attempt's
    // error.
    std::uint32_t error = kNoConnection;
    for (const addrinfo *entry = list.get(); entry; entry = entry->ai_next) {
        error = ConnectTo(*entry, deadline, fd);
        // EINTR and a passed deadline end the tries. Any other failure moves on to the next
        // address.
        if (error == 0 || error == EINTR || PortClock::now() >= deadline)
            break;
    }
    return error;
}

std::uint32_t NegotiateComPort(int fd, TelnetComPort &telnet, std::uint32_t baud, bool sevenBit) {
    telnet.RequestOptions();
    if (const std::uint32_t error = AwaitAnswer(fd, telnet, [&telnet] {
            return telnet.Options() != TelnetComPort::Agreement::Pending;
        }))
        return error;
    if (telnet.Options() == TelnetComPort::Agreement::Refused)
        return kNoComPortServer;

    struct Setting {
        TelnetComPort::Command command;
        std::vector<std::uint8_t> value;
    };
    // Most significant byte first: 115200 is sent as 00 01 C2 00.
    const auto byte = [baud](int shift) { return static_cast<std::uint8_t>(baud >> shift); };
    const Setting settings[] = {
        {TelnetComPort::kSetBaudRate, {byte(24), byte(16), byte(8), byte(0)}},
        {TelnetComPort::kSetDataSize, {static_cast<std::uint8_t>(sevenBit ? 7 : 8)}},
        // No parity, two stop bits.
        {TelnetComPort::kSetParity, {1}},
        {TelnetComPort::kSetStopSize, {2}},
        // No flow control out, then in: the stream carries 0x11 and 0x13, which XON/XOFF would
        // take for its own.
        {TelnetComPort::kSetControl, {1}},
        {TelnetComPort::kSetControl, {14}},
    };
    // Each setting is sent only after the one before was answered, and its answer must equal the
    // value asked for.
    for (const Setting &setting : settings) {
        telnet.RequestSetting(setting.command, setting.value);
        if (const std::uint32_t error =
                AwaitAnswer(fd, telnet, [&] { return telnet.Answer(setting.command).has_value(); }))
            return error;
        if (*telnet.Answer(setting.command) != setting.value)
            return kSettingRefused;
    }
    return 0;
}

std::uint32_t CloseConnection(int fd) {
    ::shutdown(fd, SHUT_WR);
    // The outcome of the wait does not matter, because fd is closed next whether the server
    // closed, the second passed or a read failed.
    AwaitEvent(
        fd, Direction::Read,
        [fd] {
            std::byte dropped[512];
            const ssize_t n = ::read(fd, dropped, sizeof dropped);
            // Data still arriving is dropped and the wait continues. A 0 means the server closed
            // its side.
            if (n > 0) {
                errno = EAGAIN;
                return ssize_t{-1};
            }
            return n;
        },
        std::chrono::seconds(1), 0);
    return ::close(fd) == 0 ? 0 : LastError();
}

void CorkOutput(int fd, bool on) {
    const int value = on ? 1 : 0;
    ::setsockopt(fd, IPPROTO_TCP, TCP_CORK, &value, sizeof value);
}
