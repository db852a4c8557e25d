/*
 * Builds the display's 88-byte upload stream from a frame and sends it one byte at a time, probes
 * a freshly opened port with two SYN bytes, and opens or closes the port. UploadFrame and
 * ProbeDisplay both write through SendByte. Failed writes are tallied in an UploadOutcome without
 * stopping the exchange, and ConnectDevice runs the probe only after a successful open.
 */
#include "link/display_protocol.h"

#include "core/printable_text.h"

#include <cstring>

namespace {

// A reply shorter than this is not taken as the display's answer and leaves detectionStatus as it
// was.
constexpr std::uint32_t kLeastReply = 3;

// Zero means the write went through. Every failure adds to untaken, only the first one's number is
// kept, and deviceGone stays set once any failure was DeviceGone.
void Count(UploadOutcome &outcome, std::uint32_t error) {
    if (error == 0)
        return;
    if (outcome.firstError == 0)
        outcome.firstError = error;
    ++outcome.untaken;
    outcome.deviceGone = outcome.deviceGone || DeviceGone(error);
}

} // namespace

std::uint32_t SendByte(SerialPort &port, std::uint8_t byte) {
    return WriteExact(port.handle, &byte, 1);
}

std::uint32_t ProbeDisplay(SerialPort &port) {
    std::uint32_t gone = 0;
    const auto note = [&gone](std::uint32_t error) {
        if (gone == 0 && DeviceGone(error))
            gone = error;
        return error;
    };
    note(SendByte(port, kSyn));
    note(SendByte(port, kSyn));
    char reply[kProbeReplySize] = {};
    std::uint32_t received = 0;
    // A failed read throws away whatever count it reported, so a partial reply from a failing read
    // never becomes a status.
    if (note(ReadPort(port.handle, reply, kProbeReplySize, received)) != 0)
        received = 0;
    if (received >= kLeastReply)
        port.detectionStatus = "Device detected : " + std::string(reply, strnlen(reply, received));
    return gone;
}

std::array<std::uint8_t, kUploadBytes> UploadBytes(const DotMatrixFrame &frame) {
    std::array<std::uint8_t, kUploadBytes> bytes{kDle, kStx, kDc1, 0x00, kDc3, 0x00};
    const ColumnSequence codes = frame.EncodeAll();
    // Six header bytes come first, the 40 pairs fill bytes 6 to 85, and the closing DLE STX takes
    // bytes 86 and 87.
    std::size_t at = 6;
    for (int pair = 0; pair < kColumnCodes; ++pair) {
        const PairSlot slot = SlotOfPair(pair);
        bytes[at++] = kDc2;
        // codes holds kColumns codes per cell, cell after cell. Pair 9, for example, is cell 6,
        // column 1, which is codes[5 * 6 + 1], codes[31].
        bytes[at++] = codes[kColumns * slot.cell + slot.column];
    }
    bytes[at++] = kDle;
    bytes[at] = kStx;
    return bytes;
}

UploadOutcome UploadFrame(SerialPort &port, const DotMatrixFrame &frame) {
    const PortWriteBatch batch(port.handle);
    UploadOutcome outcome;
    for (const std::uint8_t byte : UploadBytes(frame))
        Count(outcome, SendByte(port, byte));
    return outcome;
}

void Disconnect(SerialPort &port) {
    if (StateOf(port.handle) == PortState::Open)
        ClosePort(port.handle);
    port.handle = kInvalidHandle;
}

std::uint32_t ConnectDevice(SerialPort &port, const std::string &device) {
    port.baudRate = kDisplayBaud;
    Disconnect(port);
    port.detectionStatus = kDeviceNotFound;
    std::uint32_t error = OpenPort(port.handle, device, port.baudRate, false);
    if (error == 0)
        error = ProbeDisplay(port);
    if (error != 0) {
        // A device that went away during the probe leaves the port failed, as a failed open does.
        Disconnect(port);
        port.detectionStatus = kDeviceNotFound;
    }
    return error;
}

std::string PrintableStatus(const std::string &status) {
    return EscapeText(status, Printable::Ascii);
}
