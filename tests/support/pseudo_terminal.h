#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// A pseudo-terminal pair. The test holds the master end, standing in for the display, and opens
// the slave by its path as the port. The pair's own slave descriptor stays open meanwhile, so the
// master does not see a hang-up whenever the port is closed.
class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    const std::string &Device() const { return m_device; }
    int Master() const { return m_master; }
    int Slave() const { return m_slave; }

    // Reads from the master until count bytes came or nothing came for the given quiet time.
    std::vector<std::uint8_t>
    ReadMaster(std::size_t count,
               std::chrono::milliseconds quiet = std::chrono::milliseconds(1000)) const;
    void WriteMaster(const std::vector<std::uint8_t> &bytes) const;
    void WriteMaster(const std::string &bytes) const;
    // The bytes waiting to be read at the master end, or at the slave end.
    int PendingAtMaster() const;
    int PendingAtSlave() const;
    // The display vanishes: the slave end hangs up.
    void CloseMaster();

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_device;
};

// Writes to the non-blocking port descriptor until the pair's buffers are full and a write
// would block.
void FillUntilBlocked(int port);

// Waits up to a second for the slave end to hold at least count unread bytes; returns how many
// it holds.
int AwaitPendingAtSlave(const PseudoTerminal &pty, int count);

// The number of descriptors of this process open on path.
int DescriptorsOpenOn(const std::string &path);

// How long a call took.
template <typename F> std::chrono::milliseconds Elapsed(F &&call) {
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
}
