#include "link/port_names.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include <sys/stat.h>

namespace {

constexpr int kPortCount = 20;

struct PortRange {
    int first;
    int last;
    const char *devicePrefix;
};

constexpr PortRange kPortRanges[] = {
    {1, 4, "/dev/ttyS"},
    {5, 12, "/dev/ttyUSB"},
    {13, 20, "/dev/ttyACM"},
};

// The n of "COMn" for n from 1 to 20 written without leading zeros, or 0.
int PortNumber(std::string_view name) {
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
    return type >> value && value == 0;
}

bool SerialNodePresent(const std::string &device) {
    if (!IsCharacterDevice(device))
        return false;
    const std::string name = std::filesystem::path(device).filename().string();
    return !name.starts_with("ttyS") || !UartAbsent(name);
}

} // namespace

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
        if (std::equal(names[i].begin(), names[i].end(), text.begin(), text.end(),
                       [](char a, char b) {
                           return std::toupper(static_cast<unsigned char>(a)) ==
                                  std::toupper(static_cast<unsigned char>(b));
                       }))
            return {static_cast<int>(i), names[i], DeviceForPortName(names[i])};
    return {-1, text, text.starts_with('/') ? text : ""};
}

std::vector<SerialDevice> ListSerialDevices() {
    std::vector<SerialDevice> devices;
    const auto listed = [&devices](const std::string &device) {
        return std::any_of(devices.begin(), devices.end(),
                           [&device](const SerialDevice &d) { return d.device == device; });
    };

    for (const std::string &name : PortListNames()) {
        const std::string device = DeviceForPortName(name);
        if (!listed(device) && SerialNodePresent(device))
            devices.push_back({device, name});
    }

    constexpr std::array<std::string_view, 5> kPrefixes{"ttyUSB", "ttyACM", "ttyAMA", "rfcomm",
                                                        "ttyS"};
    std::vector<SerialDevice> unlisted;
    std::error_code error;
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
    std::sort(unlisted.begin(), unlisted.end(),
              [](const SerialDevice &a, const SerialDevice &b) { return a.device < b.device; });
    devices.insert(devices.end(), unlisted.begin(), unlisted.end());
    return devices;
}
