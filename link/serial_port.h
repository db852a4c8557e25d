#pragma once

#include <cstdint>
#include <string>

// A port handle: an open file descriptor, or one of two values that no descriptor takes, so that
// descriptor 0 still counts as open.
using PortHandle = int;
inline constexpr PortHandle kNeverOpened = -2;
inline constexpr PortHandle kInvalidHandle = -1;

enum class PortState { NeverOpened, Failed, Open };

constexpr PortState StateOf(PortHandle handle) {
    if (handle == kNeverOpened)
        return PortState::NeverOpened;
    return handle < 0 ? PortState::Failed : PortState::Open;
}

// The one port connection of the process.
struct SerialPort {
    PortHandle handle = kNeverOpened;
    std::uint32_t baudRate = 115200;
};
