#include "link/serial_port.h"

#include "link/network_port.h"
#include "link/port_names.h"
#include "link/port_transfer.h"
#include "link/telnet_com_port.h"

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

enum class PortKind { Terminal, Socket, Telnet };

// What the port layer keeps for each open descriptor: the time-outs, which the kernel has no
// place for, the line settings OpenPort found on a terminal, which ClosePort puts back, and for a
// network port its kind and telnet state. The port functions run on one thread.
struct PortRecord {
    PortTimeouts timeouts;
    std::optional<termios> found;
    PortKind kind = PortKind::Terminal;
    std::unique_ptr<TelnetComPort> telnet;
};
std::unordered_map<int, PortRecord> g_ports;

// How long ClosePort waits for queued output to leave before it puts the old settings back; at
// 115200 baud a full 4 KiB driver buffer takes about 0.4 s.
constexpr auto kCloseDrainLimit = std::chrono::seconds(1);

PortRecord *RecordOf(int fd) {
    const auto found = g_ports.find(fd);
    return found != g_ports.end() ? &found->second : nullptr;
}

PortTimeouts TimeoutsOf(int fd) {
    const PortRecord *record = RecordOf(fd);
    return record ? record->timeouts : PortTimeouts{};
}

// Whether the server closed its side of the connection. A write into a closed connection still
// succeeds until the server's reset comes back, so without this look the first upload after the
// close would vanish unreported.
bool PeerClosed(int fd) {
    char next = 0;
    return ::recv(fd, &next, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

// How a read or write moves bytes on the descriptor: straight through on a terminal, without
// SIGPIPE and not into a closed connection on a socket, through the telnet layer on an RFC 2217
// port.
MoveBytes MoverOf(int fd, Direction direction) {
    PortRecord *record = RecordOf(fd);
    const PortKind kind = record ? record->kind : PortKind::Terminal;
    if (kind == PortKind::Terminal)
        return [fd, direction](std::byte *data, std::size_t count) {
            return direction == Direction::Read ? ::read(fd, data, count)
                                                : ::write(fd, data, count);
        };
    if (direction == Direction::Read) {
        if (kind == PortKind::Telnet)
            return [fd, telnet = record->telnet.get()](std::byte *data, std::size_t count) {
                return telnet->Receive(fd, data, count);
            };
        return [fd](std::byte *data, std::size_t count) { return ::read(fd, data, count); };
    }
    return [fd, telnet = record->telnet.get(), first = true](std::byte *data,
                                                             std::size_t count) mutable -> ssize_t {
        // Once a write, before its first try: a close is seen before any byte goes.
        if (std::exchange(first, false) && PeerClosed(fd)) {
            errno = EPIPE;
            return -1;
        }
        return telnet ? telnet->Send(fd, data, count) : ::send(fd, data, count, MSG_NOSIGNAL);
    };
}

struct BaudRate {
    std::uint32_t rate;
    speed_t speed;
};

constexpr BaudRate kBaudRates[] = {
    {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
    {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
    {230400, B230400}, {460800, B460800}, {921600, B921600},
};

// Refuses what is not a terminal and claims the port against other programs. flock comes first:
// when it fails, the terminal's exclusive flag belongs to the program holding the port, and this
// one must neither set nor later clear it.
std::uint32_t ClaimTerminal(int fd) {
    if (!::isatty(fd))
        return ENOTTY;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? EBUSY : LastError();
    // TIOCEXCL does not keep root out, so a terminal that is already exclusive counts as held.
    int exclusive = 0;
    if (::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0)
        return EBUSY;
    if (::ioctl(fd, TIOCEXCL) != 0)
        return LastError();
    return 0;
}

// Waits, within kCloseDrainLimit, until the terminal has sent what was written to it.
void AwaitOutputSent(int fd) {
    const auto end = PortClock::now() + kCloseDrainLimit;
    int queued = 0;
    while (::ioctl(fd, TIOCOUTQ, &queued) == 0 && queued > 0 && PortClock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// A terminal, or a network port that OpenPort opened.
std::uint32_t CheckPort(PortHandle handle) {
    if (handle < 0)
        return EBADF;
    if (const PortRecord *record = RecordOf(handle); record && record->kind != PortKind::Terminal)
        return 0;
    // isatty sets errno: ENOTTY, EBADF, or EIO for a terminal that has hung up.
    return ::isatty(handle) ? 0 : LastError();
}

std::uint32_t OpenNetworkPort(PortHandle &slot, const std::string &name, std::uint32_t baud,
                              bool sevenBit) {
    const std::optional<NetworkAddress> address = ParseNetworkPort(name);
    if (!address)
        return EINVAL;
    int fd = -1;
    if (const std::uint32_t error = ConnectTcp(*address, fd))
        return error;
    PortRecord record;
    record.kind = PortKind::Socket;
    if (address->protocol == NetworkProtocol::Rfc2217) {
        record.kind = PortKind::Telnet;
        record.telnet = std::make_unique<TelnetComPort>();
        if (const std::uint32_t error = NegotiateComPort(fd, *record.telnet, baud, sevenBit)) {
            ::close(fd);
            return error;
        }
    }
    slot = fd;
    g_ports[fd] = std::move(record);
    SetPortTimeouts(fd, kDisplayTimeouts);
    return 0;
}

} // namespace

void MakeRawLine(termios &settings, std::uint32_t baud, bool sevenBit) {
    // Input: no break, parity-mark, stripping, CR/NL translation or XON/XOFF handling.
    settings.c_iflag &=
        ~(IGNBRK | BRKINT | PARMRK | INPCK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
    // Output: bytes go out as written, with no NL-to-CRNL or other post-processing.
    settings.c_oflag &= ~OPOST;
    // Local: no echo, no line editing, no signal or literal-next characters.
    settings.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // Control: character size, no parity, two stop bits, no RTS/CTS; ignore modem lines and
    // enable the receiver.
    settings.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CRTSCTS);
    settings.c_cflag |= (sevenBit ? CS7 : CS8) | CSTOPB | CLOCAL | CREAD;
    // With VMIN 1 a non-blocking read with no data fails with EAGAIN instead of returning 0,
    // which would look like a hang-up; the waiting is done by poll().
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    for (const BaudRate &b : kBaudRates)
        if (b.rate == baud) {
            ::cfsetispeed(&settings, b.speed);
            ::cfsetospeed(&settings, b.speed);
        }
}

std::uint32_t OpenPort(PortHandle &slot, const std::string &device, std::uint32_t baud,
                       bool sevenBit) {
    slot = kInvalidHandle;
    if (NamesNetworkPort(device))
        return OpenNetworkPort(slot, device, baud, sevenBit);
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return LastError();
    if (const std::uint32_t error = ClaimTerminal(fd)) {
        ::close(fd);
        return error;
    }
    slot = fd;
    // Input that reached the terminal before this open (through another descriptor that kept it
    // open) belongs to an earlier session; the probe must hear only the display's answer to it.
    ::tcflush(fd, TCIFLUSH);

    // A port that refuses its settings still counts as open, so these results are not examined.
    PortRecord &record = g_ports[fd] = PortRecord{};
    termios settings{};
    if (GetPortState(fd, settings) == 0) {
        record.found = settings;
        MakeRawLine(settings, baud, sevenBit);
        SetPortState(fd, settings);
    }
    PortTimeouts timeouts;
    GetPortTimeouts(fd, timeouts);
    timeouts = kDisplayTimeouts;
    SetPortTimeouts(fd, timeouts);
    return 0;
}

std::uint32_t ClosePort(PortHandle handle) {
    if (handle < 0)
        return EBADF;
    if (const PortRecord *record = RecordOf(handle); record && record->kind != PortKind::Terminal) {
        g_ports.erase(handle);
        return CloseConnection(handle);
    }
    if (const auto record = g_ports.find(handle); record != g_ports.end() && record->second.found) {
        // Put back only once the last bytes are out, or they would leave in the old settings.
        AwaitOutputSent(handle);
        ::tcsetattr(handle, TCSANOW, &*record->second.found);
    }
    ::ioctl(handle, TIOCNXCL);
    g_ports.erase(handle);
    return ::close(handle) == 0 ? 0 : LastError();
}

std::uint32_t ReadPort(PortHandle handle, void *buffer, std::uint32_t maxCount,
                       std::uint32_t &received) {
    received = 0;
    if (handle < 0)
        return EBADF;
    const PortTimeouts t = TimeoutsOf(handle);
    return Transfer(handle, Direction::Read, MoverOf(handle, Direction::Read),
                    static_cast<std::byte *>(buffer), maxCount, received,
                    Limit(t.readTotalConstant + std::uint64_t{t.readTotalMultiplier} * maxCount),
                    Limit(t.readInterval));
}

std::uint32_t WritePort(PortHandle handle, const void *buffer, std::uint32_t count,
                        std::uint32_t &written) {
    written = 0;
    if (handle < 0)
        return EBADF;
    const PortTimeouts t = TimeoutsOf(handle);
    // Transfer only reads from the buffer in this direction.
    auto *data = const_cast<std::byte *>(static_cast<const std::byte *>(buffer));
    return Transfer(
        handle, Direction::Write, MoverOf(handle, Direction::Write), data, count, written,
        Limit(t.writeTotalConstant + std::uint64_t{t.writeTotalMultiplier} * count), std::nullopt);
}

std::uint32_t WriteExact(PortHandle handle, const void *buffer, std::uint32_t count) {
    std::uint32_t written = 0;
    if (const std::uint32_t error = WritePort(handle, buffer, count, written))
        return error;
    return written == count ? 0 : kShortWrite;
}

std::uint32_t GetPortState(PortHandle handle, termios &settings) {
    if (handle < 0)
        return EBADF;
    termios read{};
    if (::tcgetattr(handle, &read) != 0)
        return LastError();
    settings = read;
    return 0;
}

std::uint32_t SetPortState(PortHandle handle, const termios &settings) {
    if (handle < 0)
        return EBADF;
    return ::tcsetattr(handle, TCSANOW, &settings) == 0 ? 0 : LastError();
}

std::uint32_t GetPortTimeouts(PortHandle handle, PortTimeouts &timeouts) {
    if (const std::uint32_t error = CheckPort(handle))
        return error;
    timeouts = TimeoutsOf(handle);
    return 0;
}

std::uint32_t SetPortTimeouts(PortHandle handle, const PortTimeouts &timeouts) {
    if (const std::uint32_t error = CheckPort(handle))
        return error;
    g_ports[handle].timeouts = timeouts;
    return 0;
}

PortWriteBatch::PortWriteBatch(PortHandle handle) {
    if (const PortRecord *record = RecordOf(handle); record && record->kind != PortKind::Terminal) {
        m_socket = handle;
        CorkOutput(m_socket, true);
    }
}

PortWriteBatch::~PortWriteBatch() {
    if (m_socket >= 0)
        CorkOutput(m_socket, false);
}
