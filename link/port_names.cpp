#include "link/port_names.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include <arpa/inet.h>
#include <sys/stat.h>

namespace {

constexpr int kPortCount = 20;

struct PortRange {
    int first;
    int last;
    const char *devicePrefix;
};

// Each device index counts from its range's first number: COM7 lies in 5 to 12, so it is
// /dev/ttyUSB2.
constexpr PortRange kPortRanges[] = {
    {1, 4, "/dev/ttyS"},
    {5, 12, "/dev/ttyUSB"},
    {13, 20, "/dev/ttyACM"},
};

// The n of "COMn" for n from 1 to 20 written without leading zeros, or 0.
int PortNumber(std::string_view name) {
    // One or two digits must follow COM, the first not 0, so COM0 and COM05 fail; COM21 parses to
    // 21 and fails the final check.
    if (!name.starts_with("COM") || name.size() < 4 || name.size() > 5 || name[3] == '0')
        return 0;
    int n = 0;
    for (const char c : name.substr(3)) {
        if (c < '0' || c > '9')
            return 0;
        n = 10 * n + (c - '0');
    }
    return n <= kPortCount ? n : 0;
}

bool IsCharacterDevice(const std::string &path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

// An 8250 driver registers a node for every possible UART; type 0 in sysfs means none is fitted.
bool UartAbsent(const std::string &name) {
    std::ifstream type("/sys/class/tty/" + name + "/type");
    int value = -1;
    // A missing or unreadable type file fails the read, so the UART counts as present; only a read
    // 0 hides the node.
    return type >> value && value == 0;
}

bool SerialNodePresent(const std::string &device) {
    if (!IsCharacterDevice(device))
        return false;
    const std::string name = std::filesystem::path(device).filename().string();
    // Only ttyS nodes get the sysfs check.
    return !name.starts_with("ttyS") || !UartAbsent(name);
}

struct NetworkScheme {
    std::string_view prefix;
    NetworkProtocol protocol;
};

constexpr NetworkScheme kNetworkSchemes[] = {
    {"socket://", NetworkProtocol::Socket},
    {"rfc2217://", NetworkProtocol::Rfc2217},
};

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) ==
               std::toupper(static_cast<unsigned char>(y));
    });
}

const NetworkScheme *SchemeOf(std::string_view name) {
    for (const NetworkScheme &scheme : kNetworkSchemes)
        if (EqualIgnoringCase(name.substr(0, scheme.prefix.size()), scheme.prefix))
            return &scheme;
    return nullptr;
}

// A port number written plainly: digits only, no sign, no leading zero.
std::optional<std::uint16_t> TcpPort(std::string_view text) {
    // Five digits at most, the first not 0, rule out 0 and leading zeros; 65536 to 99999 are
    // refused below.
    if (text.empty() || text.size() > 5 || text[0] == '0')
        return std::nullopt;
    unsigned value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = 10 * value + static_cast<unsigned>(c - '0');
    }
    if (value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// An IPv6 address as inet_pton reads it, with an optional zone ("fe80::1%eth0") that the
// resolver checks when the port opens.
bool Ipv6Address(std::string_view text) {
    const std::string address(text.substr(0, text.find('%')));
    // A '%' at the very end means an empty zone and fails; without '%' the whole text is the
    // address.
    if (address.size() + 1 == text.size())
        return false;
    in6_addr parsed{};
    return ::inet_pton(AF_INET6, address.c_str(), &parsed) == 1;
}

// Letters, digits, '-', '_' and '.': what a host name or an IPv4 address is made of.
bool HostName(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
    });
}

} // namespace

bool NamesNetworkPort(const std::string &name) { return SchemeOf(name) != nullptr; }

std::optional<NetworkAddress> ParseNetworkPort(const std::string &name) {
    const NetworkScheme *scheme = SchemeOf(name);
    if (!scheme)
        return std::nullopt;
    const std::string_view rest = std::string_view(name).substr(scheme->prefix.size());
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    std::string_view host = rest.substr(0, colon);
    const std::optional<std::uint16_t> port = TcpPort(rest.substr(colon + 1));
    if (!port)
        return std::nullopt;
    // An unbracketed IPv6 address fails HostName, since ':' is not among its characters.
    if (host.starts_with('[') && host.ends_with(']')) {
        host = host.substr(1, host.size() - 2);
        if (!Ipv6Address(host))
            return std::nullopt;
    } else if (!HostName(host)) {
        return std::nullopt;
    }
    return NetworkAddress{scheme->protocol, std::string(host), *port};
}

std::vector<std::string> PortListNames() {
    std::vector<std::string> names;
    for (int n = 1; n <= kPortCount; ++n)
        names.push_back("COM" + std::to_string(n));
    names.emplace_back();
    return names;
}

std::string DeviceForPortName(const std::string &listName) {
    const int n = PortNumber(listName);
    if (n == 0)
        return "";
    const std::string variable = "ORVANE_COM" + std::to_string(n);
    // An empty variable counts as unset, so the range table applies.
    if (const char *override = std::getenv(variable.c_str()); override && *override)
        return override;
    for (const PortRange &range : kPortRanges)
        if (n >= range.first && n <= range.last)
            return range.devicePrefix + std::to_string(n - range.first);
    return "";
}

PortChoice ChoosePort(const std::string &text) {
    const std::vector<std::string> names = PortListNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (EqualIgnoringCase(names[i], text))
            return {static_cast<int>(i), names[i], DeviceForPortName(names[i])};
    // The empty text matched the empty entry above. Here the device is the text only for an
    // absolute path or a network name; otherwise it is empty, which DescribeOpenFailure reports as
    // naming nothing.
    return {-1, text, text.starts_with('/') || NamesNetworkPort(text) ? text : ""};
}

std::vector<SerialDevice> ListSerialDevices() {
    std::vector<SerialDevice> devices;
    // Matching by path keeps each node once, under the first entry that reaches it, when overrides
    // point several entries at one node.
    const auto listed = [&devices](const std::string &device) {
        return std::any_of(devices.begin(), devices.end(),
                           [&device](const SerialDevice &d) { return d.device == device; });
    };

    for (const std::string &name : PortListNames()) {
        // The empty entry gives "", which is no character device and is skipped.
        const std::string device = DeviceForPortName(name);
        if (!listed(device) && SerialNodePresent(device))
            devices.push_back({device, name});
    }

    constexpr std::array<std::string_view, 5> kPrefixes{"ttyUSB", "ttyACM", "ttyAMA", "rfcomm",
                                                        "ttyS"};
    std::vector<SerialDevice> unlisted;
    std::error_code error;
    // A directory error ends the walk, keeping what was found.
    for (std::filesystem::directory_iterator it("/dev", error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        const std::string device = it->path().string();
        const bool serial =
            std::any_of(kPrefixes.begin(), kPrefixes.end(),
                        [&name](std::string_view p) { return name.starts_with(p); });
        if (serial && !listed(device) && SerialNodePresent(device))
            unlisted.push_back({device, ""});
    }
    // Plain string order: /dev/ttyUSB10 sorts before /dev/ttyUSB2.
    std::sort(unlisted.begin(), unlisted.end(),
              [](const SerialDevice &a, const SerialDevice &b) { return a.device < b.device; });
    devices.insert(devices.end(), unlisted.begin(), unlisted.end());
    return devices;
}
