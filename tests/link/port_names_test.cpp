/*
 * Checks how port names become device paths. List entries map to fixed devices, and each can be
 * overridden by its own environment variable. Typed text matches entries in any case or is taken
 * as an absolute or network path, network names yield a host and port, and the list of present
 * devices carries each device's list entry.
 */
#include "link/port_names.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/scoped_environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

TEST(PortNames, ListNamesMapToDevicesAndTheEnvironmentOverrides) {
    struct Case {
        const char *listName;
        const char *variable; // set to value for this case, or nullptr
        const char *value;
        const char *device;
    };
    // COM1–COM4 map to ttyS0–3, COM5–COM12 to ttyUSB0–7 and COM13–COM20 to ttyACM0–7. Anything
    // else, including a leading zero, lower case or a trailing space, gives the empty device.
    // ORVANE_COMn overrides only its own entry, an empty value falls back to the fixed device, and
    // COM21 has no entry to override.
    const Case cases[] = {
        {"COM1", nullptr, nullptr, "/dev/ttyS0"},
        {"COM4", nullptr, nullptr, "/dev/ttyS3"},
        {"COM5", nullptr, nullptr, "/dev/ttyUSB0"},
        {"COM12", nullptr, nullptr, "/dev/ttyUSB7"},
        {"COM13", nullptr, nullptr, "/dev/ttyACM0"},
        {"COM20", nullptr, nullptr, "/dev/ttyACM7"},
        {"", nullptr, nullptr, ""},
        {"COM0", nullptr, nullptr, ""},
        {"COM21", nullptr, nullptr, ""},
        {"COM04", nullptr, nullptr, ""},
        {"com4", nullptr, nullptr, ""},
        {"COM", nullptr, nullptr, ""},
        {"COM4 ", nullptr, nullptr, ""},
        {"COM4", "ORVANE_COM4", "/dev/pts/9", "/dev/pts/9"},
        {"COM5", "ORVANE_COM4", "/dev/pts/9", "/dev/ttyUSB0"},
        {"COM4", "ORVANE_COM4", "", "/dev/ttyS3"},
        {"COM21", "ORVANE_COM21", "/dev/pts/9", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("'") + c.listName + "'" + (c.variable ? " with override" : ""));
        // Held in an optional so the variable is set only for cases that name one, and restored at
        // the end of each iteration.
        std::optional<ScopedEnvironment> overridden;
        if (c.variable)
            overridden.emplace(c.variable, c.value);
        EXPECT_EQ(DeviceForPortName(c.listName), c.device);
    }
}

TEST(PortNames, TypedTextChoosesAnEntryInAnyCaseOrAnAbsolutePath) {
    const ScopedEnvironment com4("ORVANE_COM4", "/dev/pts/9");
    struct Case {
        const char *typed;
        PortChoice choice;
    };
    const Case cases[] = {
        {"com4", {3, "COM4", "/dev/pts/9"}},
        {"Com5", {4, "COM5", "/dev/ttyUSB0"}},
        {"COM20", {19, "COM20", "/dev/ttyACM7"}},
        {"", {20, "", ""}},
        {"/dev/ttyUSB3", {-1, "/dev/ttyUSB3", "/dev/ttyUSB3"}},
        {"COM21", {-1, "COM21", ""}},
        {"ttyUSB0", {-1, "ttyUSB0", ""}},
        {"COM4 ", {-1, "COM4 ", ""}},
        {"COM04", {-1, "COM04", ""}},
        {"rfc2217://host:2000", {-1, "rfc2217://host:2000", "rfc2217://host:2000"}},
        {"SOCKET://host", {-1, "SOCKET://host", "SOCKET://host"}},
        {"telnet://host:23", {-1, "telnet://host:23", ""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("'") + c.typed + "'");
        EXPECT_EQ(ChoosePort(c.typed), c.choice);
    }
}

TEST(NetworkPortNames, HostAndPortAreReadFromBothSchemes) {
    using P = NetworkProtocol;
    struct Case {
        const char *name;
        std::optional<NetworkAddress> address;
    };
    // The port must be 1 to 65535, written with no sign or leading zero. An IPv6 host needs
    // brackets, and a zone marker must be followed by a zone. User info, a path, a query, a single
    // slash, or a missing host or port make the name invalid, while the scheme matches in any
    // case.
    const Case cases[] = {
        {"socket://display.local:2000", NetworkAddress{P::Socket, "display.local", 2000}},
        {"rfc2217://127.0.0.1:3001", NetworkAddress{P::Rfc2217, "127.0.0.1", 3001}},
        {"RFC2217://[::1]:1", NetworkAddress{P::Rfc2217, "::1", 1}},
        {"socket://[::1%lo]:65535", NetworkAddress{P::Socket, "::1%lo", 65535}},
        {"socket://host:0", std::nullopt},
        {"socket://host:65536", std::nullopt},
        {"socket://host:020", std::nullopt},
        {"socket://host:+20", std::nullopt},
        {"socket://host:", std::nullopt},
        {"socket://host", std::nullopt},
        {"socket://:2000", std::nullopt},
        {"socket://::1:2000", std::nullopt},
        {"socket://[::1%]:2000", std::nullopt},
        {"socket://[not-v6]:2000", std::nullopt},
        {"socket://user@host:2000", std::nullopt},
        {"socket://host:2000/", std::nullopt},
        {"rfc2217://host:2000?logging=debug", std::nullopt},
        {"socket:/host:2000", std::nullopt},
        {"/dev/ttyUSB0", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseNetworkPort(c.name), c.address);
    }
}

TEST(PortNames, PresentDevicesCarryTheirListEntry) {
    PseudoTerminal pty;
    // Two variables name the same pty and one names a plain file: the pty is listed once, carrying
    // COM7 rather than COM8, and the plain file is left out.
    const ScopedEnvironment com7("ORVANE_COM7", pty.Device());
    const ScopedEnvironment com8("ORVANE_COM8", pty.Device());
    const ScopedEnvironment com9("ORVANE_COM9", "/etc/hostname");
    const std::vector<SerialDevice> devices = ListSerialDevices();
    const auto named = [&](const std::string &device) {
        return std::count_if(devices.begin(), devices.end(),
                             [&](const SerialDevice &d) { return d.device == device; });
    };
    EXPECT_NE(std::find(devices.begin(), devices.end(), SerialDevice{pty.Device(), "COM7"}),
              devices.end());
    EXPECT_EQ(named(pty.Device()), 1);
    EXPECT_EQ(named("/etc/hostname"), 0);
}

} // namespace
