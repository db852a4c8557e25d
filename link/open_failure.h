#pragma once

#include "link/port_names.h"

#include <cstdint>
#include <string>
#include <vector>

// Why an Open Port failed, item by item, for each front end to lay out in its own way.
struct OpenFailure {
    // What was tried: "Device: " and the device, "Device: none (this entry names no serial
    // device)", "Address: " and a network port's name, or the sentence that says the text is
    // neither a list entry nor a device path.
    std::string subject;
    // "Reason: " and the system's reason for the error; empty when nothing could be tried.
    std::string reason;
    // What to do about one of the usual causes; empty for the others.
    std::string hint;
    // The serial devices present, each as "DEVICE (LIST ENTRY)", when the hint introduces them.
    std::vector<std::string> devices;
};

// The message that reports a failed Open Port of the named port.
std::string OpenFailureMessage(const std::string &portName);

// The whole failure on one line, for a program's standard error: the message, then the subject,
// the reason, the hint and the devices, separated by "; ".
std::string OpenFailureLine(const std::string &portName, const OpenFailure &failure);

// The failure to open device with error. The hints: the dialout group for EACCES and EPERM,
// another program for EBUSY and EWOULDBLOCK, the present devices with the list entry of each (or
// how to give it one) for ENOENT, ENODEV and ENXIO, not a serial port for ENOTTY, a device that
// went away for EIO. For a network port name the subject is the address, and the reasons and
// hints are those of a connection (link/network_port.h): an address that is not one, an unknown
// host, a silent name server, nothing listening, no answer within the bound, a server that does
// not speak RFC 2217 or refused a setting, a server that closed the connection.
OpenFailure OpenFailureOf(const std::string &device, std::uint32_t error,
                          const std::vector<SerialDevice> &present);

// OpenFailureOf for the chosen device and the devices present now. Text that is neither a list
// entry nor a device path is named as such, with what the field takes instead.
OpenFailure DescribeOpenFailure(const PortChoice &choice, std::uint32_t error);
