#include "link/display_protocol.h"

#include "core/printable_text.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr std::uint32_t kLeastReply = 3;

std::string Hint(std::uint32_t error, const std::vector<SerialDevice> &present) {
    switch (error) {
    case EACCES:
    case EPERM:
        return "Your account may not use serial ports. Add it to the dialout group "
               "(sudo adduser $USER dialout), then log in again.";
    case EBUSY:
#if EWOULDBLOCK != EBUSY
    case EWOULDBLOCK:
#endif
        return "Another program holds this port. Close it, then open the port again.";
    case ENOENT:
    case ENODEV:
    case ENXIO: {
        if (present.empty())
            return "No serial devices were found on this machine.";
        std::string text = "Serial devices on this machine:";
        for (const SerialDevice &d : present)
            text +=
                "\n    " + d.device + " (" +
                (d.listName.empty() ? "no list entry; set ORVANE_COMn=" + d.device : d.listName) +
                ")";
        return text;
    }
    case ENOTTY:
        return "This device is not a serial port.";
    default:
        return "";
    }
}

} // namespace

std::uint32_t SendByte(SerialPort &port, std::uint8_t byte) {
    return WriteExact(port.handle, &byte, 1);
}

void UploadResult::Add(std::uint32_t error) {
    if (error == 0)
        ++written;
    else if (firstError == 0)
        firstError = error;
}

UploadResult &UploadResult::operator+=(const UploadResult &later) {
    written += later.written;
    if (firstError == 0)
        firstError = later.firstError;
    return *this;
}

UploadResult SendPair(SerialPort &port, std::uint8_t command, std::uint8_t argument) {
    UploadResult sent;
    sent.Add(SendByte(port, command));
    sent.Add(SendByte(port, argument));
    return sent;
}

void ProbeDisplay(SerialPort &port) {
    SendByte(port, kSyn);
    SendByte(port, kSyn);
    char reply[kProbeReplySize] = {};
    std::uint32_t received = 0;
    if (ReadPort(port.handle, reply, kProbeReplySize, received) != 0)
        received = 0;
    if (received >= kLeastReply)
        port.detectionStatus = "Device detected : " + std::string(reply, strnlen(reply, received));
}

UploadResult UploadFrame(SerialPort &port, const DotMatrixFrame &frame) {
    ColumnSequence codes{};
    UploadResult sent = SendPair(port, kDle, kStx);
    codes = frame.EncodeAll();
    sent += SendPair(port, kDc1, 0x00);
    sent += SendPair(port, kDc3, 0x00);
    for (int pair = 0; pair < kColumnCodes; ++pair) {
        const PairSlot slot = SlotOfPair(pair);
        sent += SendPair(port, kDc2, codes[kColumns * slot.cell + slot.column]);
    }
    sent += SendPair(port, kDle, kStx);
    return sent;
}

std::uint32_t ConnectDevice(SerialPort &port, const std::string &device) {
    port.baudRate = kDisplayBaud;
    if (StateOf(port.handle) == PortState::Open)
        ClosePort(port.handle);
    port.detectionStatus = kDeviceNotFound;
    const std::uint32_t error = OpenPort(port.handle, device, port.baudRate, false);
    if (error == 0)
        ProbeDisplay(port);
    return error;
}

std::uint32_t ConnectDisplay(SerialPort &port, const std::string &listName) {
    return ConnectDevice(port, DeviceForPortName(listName));
}

std::string OpenFailureMessage(const std::string &portName) {
    return "ERROR , enable to open port " + portName + " ";
}

std::string FormatOpenFailure(const std::string &device, std::uint32_t error,
                              const std::vector<SerialDevice> &present) {
    std::string text =
        device.empty() ? "Device: none (this entry names no serial device)" : "Device: " + device;
    text += "\nReason: " + std::string(std::strerror(static_cast<int>(error)));
    if (const std::string hint = Hint(error, present); !hint.empty())
        text += "\n" + hint;
    return text;
}

std::string DescribeOpenFailure(const std::string &listName, std::uint32_t error) {
    return FormatOpenFailure(DeviceForPortName(listName), error, ListSerialDevices());
}

std::string PrintableStatus(const std::string &status) {
    return EscapeText(status, Printable::Ascii);
}
