#pragma once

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

// What Open Port opens for the text in the port list's field.
struct PortChoice {
    // The list entry the text names, in any case ("com4" names "COM4"; the empty text names the
    // empty entry), or -1.
    int entry = -1;
    // The entry's own name, or the text as typed.
    std::string name;
    // The device to open: the entry's (DeviceForPortName), an absolute path as typed, or "" when
    // the text is neither.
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
