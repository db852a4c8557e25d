#include "link/display_protocol.h"

#include "core/printable_text.h"
#include "link/network_port.h"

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
    case EIO:
        return "The device went away: it was unplugged, or the program behind it stopped.";
    default:
        return "";
    }
}

// The usual causes for a network port; the serial hints would point at the wrong machine.
std::string NetworkHint(std::uint32_t error) {
    switch (error) {
    case EINVAL:
        return "A network port is rfc2217://HOST:PORT or socket://HOST:PORT: HOST a name, an "
               "IPv4 address or an IPv6 address in brackets, PORT a number from 1 to 65535.";
    case kUnknownHost:
        return "No host of that name is known. Check the name, or give the host's address.";
    case EAGAIN:
        return "The name server did not answer. Try again, or give the host's address.";
    case ECONNREFUSED:
        return "Nothing listens on that port. Check that ser2net runs there with an accepter on "
               "this port.";
    case kNoConnection:
        return "No connection within " + std::to_string(kConnectLimit.count()) +
               " s: the host is down or out of reach, or a firewall drops the connection.";
    case kNoComPortServer:
        return "The server did not agree to RFC 2217 (telnet COM-PORT-OPTION and BINARY). Its "
               "accepter must be telnet(rfc2217); a raw accepter takes socket://.";
    case kSettingRefused:
        return "The server did not take the line settings: 115200 baud, 8 data bits, no parity, "
               "2 stop bits, no flow control.";
    case EIO:
    case EPIPE:
    case ECONNRESET:
        return "The server closed the connection: another client may hold the line.";
    default:
        return "";
    }
}

void Count(UploadOutcome &outcome, std::uint32_t error) {
    if (error == 0)
        return;
    if (outcome.firstError == 0)
        outcome.firstError = error;
    ++outcome.untaken;
    outcome.deviceGone = outcome.deviceGone || DeviceGone(error);
}

void SendPair(SerialPort &port, std::uint8_t command, std::uint8_t argument,
              UploadOutcome &outcome) {
    Count(outcome, SendByte(port, command));
    Count(outcome, SendByte(port, argument));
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
    if (note(ReadPort(port.handle, reply, kProbeReplySize, received)) != 0)
        received = 0;
    if (received >= kLeastReply)
        port.detectionStatus = "Device detected : " + std::string(reply, strnlen(reply, received));
    return gone;
}

UploadOutcome UploadFrame(SerialPort &port, const DotMatrixFrame &frame) {
    const PortWriteBatch batch(port.handle);
    UploadOutcome outcome;
    ColumnSequence codes{};
    SendPair(port, kDle, kStx, outcome);
    codes = frame.EncodeAll();
    SendPair(port, kDc1, 0x00, outcome);
    SendPair(port, kDc3, 0x00, outcome);
    for (int pair = 0; pair < kColumnCodes; ++pair) {
        const PairSlot slot = SlotOfPair(pair);
        SendPair(port, kDc2, codes[kColumns * slot.cell + slot.column], outcome);
    }
    SendPair(port, kDle, kStx, outcome);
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

std::string OpenFailureMessage(const std::string &portName) {
    return "ERROR , enable to open port " + portName + " ";
}

std::string FormatOpenFailure(const std::string &device, std::uint32_t error,
                              const std::vector<SerialDevice> &present) {
    if (NamesNetworkPort(device)) {
        std::string text =
            "Address: " + device + "\nReason: " +
            (error == kUnknownHost ? "Unknown host" : std::strerror(static_cast<int>(error)));
        if (const std::string hint = NetworkHint(error); !hint.empty())
            text += "\n" + hint;
        return text;
    }
    std::string text =
        device.empty() ? "Device: none (this entry names no serial device)" : "Device: " + device;
    text += "\nReason: " + std::string(std::strerror(static_cast<int>(error)));
    if (const std::string hint = Hint(error, present); !hint.empty())
        text += "\n" + hint;
    return text;
}

std::string DescribeOpenFailure(const PortChoice &choice, std::uint32_t error) {
    if (choice.entry < 0 && choice.device.empty())
        return "\"" + choice.name +
               "\" is neither an entry of the list nor a device path.\nType an entry such as "
               "COM4, the full path of a device such as /dev/ttyUSB0, or a network port such as "
               "rfc2217://HOST:PORT.";
    return FormatOpenFailure(choice.device, error, ListSerialDevices());
}

std::string PrintableStatus(const std::string &status) {
    return EscapeText(status, Printable::Ascii);
}
