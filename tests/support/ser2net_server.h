#pragma once

#include "tests/support/child_process.h"
#include "tests/support/loopback.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

// Debian's ser2net, started by a test with a configuration of its own in a scratch folder: on
// 127.0.0.1, a raw accepter and a telnet(rfc2217) accepter, each on a free port, both onto one
// serial device (a pseudo-terminal's slave) configured 9600n81.
class Ser2net {
public:
    // Why a test that needs ser2net skips, when Installed() is false.
    static constexpr const char *kMissing =
        "ser2net is not installed (Debian package ser2net; scripts/packages installs it)";
    static bool Installed();

    // Starts ser2net and waits until both accepters listen.
    explicit Ser2net(const std::string &device);
    // Stops it, when still running, and removes the scratch folder.
    ~Ser2net();
    Ser2net(const Ser2net &) = delete;
    Ser2net &operator=(const Ser2net &) = delete;

    // The port names that reach the device: socket://127.0.0.1:N and rfc2217://127.0.0.1:M.
    std::string SocketPort() const;
    std::string Rfc2217Port() const;
    std::uint16_t RawTcpPort() const { return m_raw; }
    // Ends ser2net with SIGTERM and waits for it; its connections close.
    void Stop();

private:
    std::filesystem::path m_folder;
    std::uint16_t m_raw = 0;
    std::uint16_t m_telnet = 0;
    std::unique_ptr<ChildProcess> m_process;
};

// Whether something listens on 127.0.0.1:port (read from /proc/net/tcp, so that looking does not
// connect).
bool Listening(std::uint16_t port);
