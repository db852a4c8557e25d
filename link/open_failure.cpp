/*
 * Builds an OpenFailure (subject, reason, hint, devices) for a failed port opening and flattens it
 * to one line. DescribeOpenFailure first catches text that names nothing. Otherwise it hands the
 * device and the devices present now to OpenFailureOf. That function splits network names, hinted
 * by NetworkHint, from serial devices, hinted by AddSerialHint, which alone fills devices.
 */
#include "link/open_failure.h"

#include "link/network_port.h"

#include <cerrno>
#include <cstring>

namespace {

std::string SystemReason(std::uint32_t error) {
    return "Reason: " + std::string(std::strerror(static_cast<int>(error)));
}

void AddSerialHint(OpenFailure &failure, std::uint32_t error,
                   const std::vector<SerialDevice> &present) {
    switch (error) {
    case EACCES:
    case EPERM:
        failure.hint = "Your account may not use serial ports. Add it to the dialout group "
                       "(sudo adduser $USER dialout), then log in again.";
        break;
    case EBUSY:
#if EWOULDBLOCK != EBUSY
    case EWOULDBLOCK:
#endif
        failure.hint = "Another program holds this port. Close it, then open the port again.";
        break;
    case ENOENT:
    case ENODEV:
    case ENXIO:
        // With no devices the hint ends without a colon and devices stays empty.
        if (present.empty()) {
            failure.hint = "No serial devices were found on this machine.";
            break;
        }
        failure.hint = "Serial devices on this machine:";
        // A device that no entry names shows how to give it one, e.g. "/dev/ttyACM9 (no list
        // entry; set ORVANE_COMn=/dev/ttyACM9)".
        for (const SerialDevice &d : present)
            failure.devices.push_back(
                d.device + " (" +
                (d.listName.empty() ? "no list entry; set ORVANE_COMn=" + d.device : d.listName) +
                ")");
        break;
    case ENOTTY:
        failure.hint = "This device is not a serial port.";
        break;
    case EIO:
        failure.hint = "The device went away: it was unplugged, or the program behind it stopped.";
        break;
    default:
        break;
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
        // The bound is read from kConnectLimit, so the text follows it.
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
        // An empty hint is left out by OpenFailureLine.
        return "";
    }
}

} // namespace

std::string OpenFailureMessage(const std::string &portName) {
    return "ERROR , enable to open port " + portName + " ";
}

std::string OpenFailureLine(const std::string &portName, const OpenFailure &failure) {
    // The subject is always written; reason and hint only when non-empty, each after "; ".
    std::string text = OpenFailureMessage(portName) + "- " + failure.subject;
    for (const std::string *item : {&failure.reason, &failure.hint})
        if (!item->empty())
            text += "; " + *item;
    // The hint that introduces the devices ends with a colon.
    for (std::size_t i = 0; i < failure.devices.size(); ++i)
        text += (i == 0 ? " " : "; ") + failure.devices[i];
    return text;
}

OpenFailure OpenFailureOf(const std::string &device, std::uint32_t error,
                          const std::vector<SerialDevice> &present) {
    // Network names are checked before anything serial, so their errors never get serial hints. An
    // unknown host has no system text, so its reason is spelled out.
    if (NamesNetworkPort(device))
        return {"Address: " + device,
                error == kUnknownHost ? "Reason: Unknown host" : SystemReason(error),
                NetworkHint(error),
                {}};
    // An empty device comes from an entry that maps to none, such as the empty list entry.
    OpenFailure failure{device.empty() ? "Device: none (this entry names no serial device)"
                                       : "Device: " + device,
                        SystemReason(error),
                        {},
                        {}};
    AddSerialHint(failure, error, present);
    return failure;
}

OpenFailure DescribeOpenFailure(const PortChoice &choice, std::uint32_t error) {
    // Nothing was tried here, so error is ignored and reason stays empty.
    if (choice.entry < 0 && choice.device.empty())
        return {"\"" + choice.name + "\" is neither an entry of the list nor a device path.",
                {},
                "Type an entry such as COM4, the full path of a device such as /dev/ttyUSB0, or a "
                "network port such as rfc2217://HOST:PORT.",
                {}};
    // The devices are listed at each call, so the hint shows what is present at that moment.
    return OpenFailureOf(choice.device, error, ListSerialDevices());
}
