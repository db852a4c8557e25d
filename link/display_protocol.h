#pragma once

#include "core/frame.h"
#include "link/serial_port.h"

#include <array>
#include <cstdint>
#include <string>

// The bytes exchanged with the display, and the Open Port command around them. The display
// protocol has no acknowledgement or retry, so a byte that fails is lost and the exchange goes on;
// what failed is only counted, for the window to report.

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

// The bytes of one upload, each its own write.
inline constexpr int kUploadBytes = 88;

// The largest reply the probe reads.
inline constexpr std::uint32_t kProbeReplySize = 100;

// Writes the one byte with WriteExact on the port's current handle, as its own write call, and
// returns WriteExact's error number. With no open handle the write fails, and nothing is sent.
std::uint32_t SendByte(SerialPort &port, std::uint8_t byte);

// Sends SYN (0x16) twice, as two one-byte writes, then makes one ReadPort of up to
// kProbeReplySize bytes, which the port's time-outs end (at most 600 ms). When 3 bytes or more
// came, detectionStatus becomes "Device detected : " followed by the reply up to its first zero
// byte; otherwise, or when the read failed, detectionStatus is unchanged. Returns the error of the
// first write or read that found the device gone (DeviceGone), else 0.
std::uint32_t ProbeDisplay(SerialPort &port);

// What the 88 writes of an upload came to.
struct UploadOutcome {
    // The bytes that the display did not take: their write failed or timed out.
    int untaken = 0;
    // A write found the device gone (DeviceGone).
    bool deviceGone = false;
    // The error number of the first write that failed, 0 when all went through.
    std::uint32_t firstError = 0;

    bool operator==(const UploadOutcome &) const = default;
};

// The bytes that show the frame: 10 02, 11 00, 13 00, then for each column j from 0 to 4 and
// within it each cell c from 7 down to 0 the pair 12 and the code of cell c, column j, then 10 02.
std::array<std::uint8_t, kUploadBytes> UploadBytes(const DotMatrixFrame &frame);

// Shows the frame: sends its UploadBytes in order as 88 one-byte writes through SendByte, always
// all of them, whatever each returned, in one PortWriteBatch. The port is left as it is, even
// when the device went away.
UploadOutcome UploadFrame(SerialPort &port, const DotMatrixFrame &frame);

// Closes an open handle (ignoring the result) and leaves the connection failed (kInvalidHandle),
// as a failed Open Port does.
void Disconnect(SerialPort &port);

// The Open Port command. Sets baudRate to kDisplayBaud, closes an open handle (ignoring the
// result), sets detectionStatus to kDeviceNotFound and opens device. Returns OpenPort's error
// number, or the probe's when the probe found the device gone. On success the port is open and
// probed (ProbeDisplay); on failure its handle is kInvalidHandle, no port is open and
// detectionStatus is kDeviceNotFound.
std::uint32_t ConnectDevice(SerialPort &port, const std::string &device);

// The status with every byte outside printable ASCII, and the backslash, written as an escape:
// \r, \n, \t, \\ or \xHH. The result is plain ASCII, safe for any single-line display.
std::string PrintableStatus(const std::string &status);
