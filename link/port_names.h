#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The entries of the port list, in order: "COM1" to "COM20", then the empty entry.
std::vector<std::string> PortListNames();

// The device that an entry of the port list names. COM1-COM4 are /dev/ttyS0-/dev/ttyS3,
// COM5-COM12 /dev/ttyUSB0-/dev/ttyUSB7 and COM13-COM20 /dev/ttyACM0-/dev/ttyACM7. A non-empty
// environment variable ORVANE_COMn (ORVANE_COM4=/dev/ttyUSB0) replaces the device of COMn. Any
// other name, the empty entry among them, names no device: the result is "", which OpenPort
// refuses with ENOENT.
std::string DeviceForPortName(const std::string &listName);

// A serial line on another machine, reached through a server such as ser2net: as a raw TCP stream
// (socket://), or through telnet with the line settings made by the client (rfc2217://).
enum class NetworkProtocol { Socket, Rfc2217 };

struct NetworkAddress {
    NetworkProtocol protocol = NetworkProtocol::Socket;
    // A host name, an IPv4 address, or an IPv6 address without its brackets.
    std::string host;
    std::uint16_t port = 0;

    bool operator==(const NetworkAddress &) const = default;
};

// Whether name starts with "socket://" or "rfc2217://", in any case: it names a network port,
// well formed or not.
bool NamesNetworkPort(const std::string &name);

// The address that "socket://HOST:PORT" or "rfc2217://HOST:PORT" names, HOST being a host name,
// an IPv4 address or an IPv6 address in brackets ([::1], a zone after '%' allowed) and PORT a
// number from 1 to 65535; nothing for any other text.
std::optional<NetworkAddress> ParseNetworkPort(const std::string &name);

// What Open Port opens for the text in the port list's field.
struct PortChoice {
    // The list entry the text names, in any case ("com4" names "COM4"; the empty text names the
    // empty entry), or -1.
    int entry = -1;
    // The entry's own name, or the text as typed.
    std::string name;
    // The device to open: the entry's (DeviceForPortName), an absolute path or a network port
    // name (NamesNetworkPort) as typed, or "" when the text is none of these.
    std::string device;

    bool operator==(const PortChoice &) const = default;
};
PortChoice ChoosePort(const std::string &text);

// A serial device node of this machine, and the list entry that names it ("" when none does).
struct SerialDevice {
    std::string device;
    std::string listName;

    bool operator==(const SerialDevice &) const = default;
};

// The serial devices present now. First the devices the list entries COM1-COM20 name (overrides
// included) that exist as character devices, in list order, each once under its first entry;
// then the nodes /dev/ttyUSB*, /dev/ttyACM*, /dev/ttyAMA*, /dev/rfcomm* and /dev/ttyS* that no
// entry names, sorted by path. A ttyS node whose UART the kernel reports as absent is left out.
// An unreadable /dev yields only the first group.
std::vector<SerialDevice> ListSerialDevices();
