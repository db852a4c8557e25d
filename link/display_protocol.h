#pragma once

#include "core/frame.h"
#include "link/port_names.h"
#include "link/serial_port.h"

#include <cstdint>
#include <string>
#include <vector>

// The bytes exchanged with the display, and the Open Port command around them. None of these
// functions report write or read errors: the display protocol has no acknowledgement or retry,
// so a byte that fails is simply lost and the exchange goes on.

// The control bytes of the protocol, by their ASCII names.
inline constexpr std::uint8_t kSyn = 0x16;
inline constexpr std::uint8_t kDle = 0x10;
inline constexpr std::uint8_t kStx = 0x02;
inline constexpr std::uint8_t kDc1 = 0x11;
inline constexpr std::uint8_t kDc2 = 0x12;
inline constexpr std::uint8_t kDc3 = 0x13;

// Where the stream's data pair number pair (0-39) belongs: the pairs go column by column, and
// within a column from the rightmost cell to the leftmost.
struct PairSlot {
    int cell;
    int column;
};
constexpr PairSlot SlotOfPair(int pair) { return {kCells - 1 - pair % kCells, pair / kCells}; }

// The rate every Open Port sets before opening.
inline constexpr std::uint32_t kDisplayBaud = 115200;

// The largest reply the probe reads.
inline constexpr std::uint32_t kProbeReplySize = 100;

// Writes the one byte with WriteExact on the port's current handle, as its own write call, and
// returns WriteExact's error number. With no open handle the write fails, and nothing is sent.
std::uint32_t SendByte(SerialPort &port, std::uint8_t byte);

// How writes to the display went: the bytes whose write succeeded, and the error number of the
// first that failed (0 when all did).
struct UploadResult {
    int written = 0;
    std::uint32_t firstError = 0;

    // Counts one byte's write by the error number it returned.
    void Add(std::uint32_t error);
    // Counts writes that came after these.
    UploadResult &operator+=(const UploadResult &later);
};

// SendByte(command), then SendByte(argument); returns how the two went.
UploadResult SendPair(SerialPort &port, std::uint8_t command, std::uint8_t argument);

// Sends SYN (0x16) twice, as two one-byte writes, then makes one ReadPort of up to
// kProbeReplySize bytes, which the port's time-outs end (at most 600 ms). When 3 bytes or more
// came, detectionStatus becomes "Device detected : " followed by the reply up to its first zero
// byte; otherwise, or when the read failed, detectionStatus is unchanged.
void ProbeDisplay(SerialPort &port);

// The number of bytes in an upload stream.
inline constexpr int kUploadBytes = 88;

// Shows the frame: sends 10 02, 11 00, 13 00, then for each column j from 0 to 4 and within it
// each cell c from 7 down to 0 the pair 12 and the code of cell c, column j, then 10 02. That is
// kUploadBytes one-byte writes through SendByte, always all of them, whatever each returned;
// returns how they went.
UploadResult UploadFrame(SerialPort &port, const DotMatrixFrame &frame);

// The Open Port command. Sets baudRate to kDisplayBaud, closes an open handle (ignoring the
// result), sets detectionStatus to kDeviceNotFound and opens device. Returns OpenPort's error
// number. On success the port is open and probed (ProbeDisplay); on failure its handle is
// kInvalidHandle, no port is open and detectionStatus is kDeviceNotFound.
std::uint32_t ConnectDevice(SerialPort &port, const std::string &device);

// ConnectDevice for the device that DeviceForPortName gives for listName.
std::uint32_t ConnectDisplay(SerialPort &port, const std::string &listName);

// The message that reports a failed Open Port of the named port.
std::string OpenFailureMessage(const std::string &portName);

// The details under the open-failure message, one item a line: the device tried (or that the
// entry names none), the system's reason for error, and for the usual causes a hint: the dialout
// group for EACCES and EPERM, another program for EBUSY and EWOULDBLOCK, the present devices with
// the list entry of each for ENOENT, ENODEV and ENXIO, not a serial port for ENOTTY.
std::string FormatOpenFailure(const std::string &device, std::uint32_t error,
                              const std::vector<SerialDevice> &present);

// FormatOpenFailure for the device that listName maps to and the devices present now.
std::string DescribeOpenFailure(const std::string &listName, std::uint32_t error);

// The status with every byte outside printable ASCII, and the backslash, written as an escape:
// \r, \n, \t, \\ or \xHH. The result is plain ASCII, safe for any single-line display.
std::string PrintableStatus(const std::string &status);
