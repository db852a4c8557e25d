#pragma once

#include <cerrno>
#include <cstdint>
#include <string>

#include <termios.h>

// A port handle: an open file descriptor, or one of two values that no descriptor takes, so that
// descriptor 0 still counts as open.
using PortHandle = int;
inline constexpr PortHandle kNeverOpened = -2;
inline constexpr PortHandle kInvalidHandle = -1;

enum class PortState { NeverOpened, Failed, Open };

constexpr PortState StateOf(PortHandle handle) {
    if (handle == kNeverOpened)
        return PortState::NeverOpened;
    return handle < 0 ? PortState::Failed : PortState::Open;
}

// The text the detection status holds from an Open Port until a probe hears a reply.
inline constexpr const char *kDeviceNotFound = "device not found";

// The one port connection of the process.
struct SerialPort {
    PortHandle handle = kNeverOpened;
    std::uint32_t baudRate = 115200;
    // Empty at start; see ConnectDevice and ProbeDisplay in link/display_protocol.h.
    std::string detectionStatus;
};

// Every port function returns 0 for success or the errno of the call that failed. WriteExact adds
// one value of its own for a short write. It is 29, which Linux also uses for ESPIPE; a write to
// a terminal never fails with ESPIPE, so the two cannot be confused.
inline constexpr std::uint32_t kShortWrite = 29;

// Whether a read or write that failed with error found the device gone (unplugged, its far end
// closed, or its network connection ended): EIO, which ReadPort and WritePort also give for a
// hang-up or a connection the server closed, ENXIO, ENODEV, EPIPE or ECONNRESET.
constexpr bool DeviceGone(std::uint32_t error) {
    return error == EIO || error == ENXIO || error == ENODEV || error == EPIPE ||
           error == ECONNRESET;
}

// Time-outs of a port, in milliseconds. A read of up to N bytes ends when N bytes have come, when
// more than readInterval ms pass after a received byte without another one, or when
// readTotalConstant + readTotalMultiplier * N ms have passed since it began. A write of N bytes
// ends after at most writeTotalConstant + writeTotalMultiplier * N ms. A zero interval sets no
// gap limit, and a total whose constant and multiplier are both zero sets no deadline.
struct PortTimeouts {
    std::uint32_t readInterval = 0;
    std::uint32_t readTotalMultiplier = 0;
    std::uint32_t readTotalConstant = 0;
    std::uint32_t writeTotalMultiplier = 0;
    std::uint32_t writeTotalConstant = 0;

    bool operator==(const PortTimeouts &) const = default;
};

// The time-outs that OpenPort gives every port it opens.
inline constexpr PortTimeouts kDisplayTimeouts{64, 2, 400, 10, 100};

// Opens the terminal device (a path such as /dev/ttyUSB0) for reading and writing, as a
// non-blocking, close-on-exec descriptor that does not become the controlling terminal, and makes
// the open exclusive: flock(LOCK_EX | LOCK_NB) against programs that lock, TIOCEXCL against
// programs that do not. Then applies the line settings of MakeRawLine(baud, sevenBit) and the
// time-outs kDisplayTimeouts; failures of those four calls are ignored and the port still opens.
// On success, stores the descriptor in slot and returns 0. On failure, stores kInvalidHandle in
// slot, leaves no descriptor open and returns the errno: that of open() (ENOENT for an empty or
// missing path), ENOTTY for a path that opens but is not a terminal (nothing is written to it),
// EBUSY when another descriptor holds the lock or the terminal is already exclusive. A descriptor
// already in slot is overwritten, not closed.
//
// A network port name (NamesNetworkPort in link/port_names.h) opens a TCP connection instead,
// which has no exclusive open: "socket://HOST:PORT" carries the bytes as they are and sets
// nothing, "rfc2217://HOST:PORT" carries them through telnet and sets the far line to baud, 8
// data bits (7 with sevenBit), no parity, two stop bits and no flow control, failing when the
// server does not take them (see link/network_port.h). Its time-outs are kDisplayTimeouts. It
// fails with EINVAL for a name ParseNetworkPort refuses, and with the errors of ConnectTcp and
// NegotiateComPort.
std::uint32_t OpenPort(PortHandle &slot, const std::string &device, std::uint32_t baud,
                       bool sevenBit);

// Gives the port back as OpenPort found it: waits up to a second for queued output to leave, puts
// back the line settings OpenPort read (so that a terminal such as /dev/tty is not left raw),
// clears the terminal's exclusive flag (which belongs to the terminal and would outlive the
// descriptor) and closes the handle, forgetting its time-outs. A network port ends its connection
// with CloseConnection. Returns close()'s errno; failures of the other steps are ignored.
std::uint32_t ClosePort(PortHandle handle);

// Reads up to maxCount bytes into buffer, ended by the handle's time-outs; received is the number
// of bytes read. A time-out is not an error: it returns 0 with the bytes so far. A wait for the
// device ends at once with EINTR once a stop signal has come (StopDescriptor in
// link/process_setup.h), so that the program can end promptly. Returns EBADF for
// a handle that is not open, and the errno of a read() or poll() that failed other than for
// EINTR or EAGAIN; a hung-up or vanished device returns EIO (or the errno its read gives) at
// once. On an error, received counts the bytes read before it.
std::uint32_t ReadPort(PortHandle handle, void *buffer, std::uint32_t maxCount,
                       std::uint32_t &received);

// Writes count bytes from buffer, ended by the handle's write time-out; written is the number of
// bytes written. Errors and the count on an error as for ReadPort.
std::uint32_t WritePort(PortHandle handle, const void *buffer, std::uint32_t count,
                        std::uint32_t &written);

// WritePort; returns its error number, or kShortWrite when fewer than count bytes were written.
std::uint32_t WriteExact(PortHandle handle, const void *buffer, std::uint32_t count);

// Read or write the terminal's line settings (tcgetattr, tcsetattr with TCSANOW). On failure the
// settings, in the argument or on the terminal, are unchanged.
std::uint32_t GetPortState(PortHandle handle, termios &settings);
std::uint32_t SetPortState(PortHandle handle, const termios &settings);

// Changes settings into a raw line: every byte crosses unaltered in both directions, CLOCAL and
// CREAD, baud (a standard rate; another value leaves the speed as it was), 8 data bits or 7 with
// sevenBit, no parity, two stop bits, no RTS/CTS flow control. Everything else, such as HUPCL,
// stays as it was.
void MakeRawLine(termios &settings, std::uint32_t baud, bool sevenBit);

// Read or store the handle's time-outs. The kernel has no such setting, so the port layer keeps
// them per descriptor from SetPortTimeouts until ClosePort; a descriptor never given any reads as
// all zero. Return EBADF for a handle that is not open and ENOTTY for one that is neither a
// terminal nor a network port, with nothing changed.
std::uint32_t GetPortTimeouts(PortHandle handle, PortTimeouts &timeouts);
std::uint32_t SetPortTimeouts(PortHandle handle, const PortTimeouts &timeouts);

// While it lives, the writes to a network port are held back and leave together when it ends, so
// that a run of one-byte writes does not become a packet each; each write is still its own call
// and is still bounded by the write time-out. On a terminal it does nothing.
class PortWriteBatch {
public:
    explicit PortWriteBatch(PortHandle handle);
    ~PortWriteBatch();
    PortWriteBatch(const PortWriteBatch &) = delete;
    PortWriteBatch &operator=(const PortWriteBatch &) = delete;

private:
    int m_socket = -1;
};
