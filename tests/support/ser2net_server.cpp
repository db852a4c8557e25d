/*
 * Writes a ser2net YAML configuration with two accepters on one serial device, starts ser2net as a
 * child, and polls /proc/net/tcp until both ports listen. Stop sends SIGTERM, waits, and releases
 * the child. The destructor calls Stop and then removes the folder; Stop checks for the child
 * first, so calling it more than once is harmless.
 */
#include "tests/support/ser2net_server.h"

#include "tests/support/loopback.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include <unistd.h>

namespace {
constexpr const char *kProgram = "/usr/sbin/ser2net";
}

bool Ser2net::Installed() { return ::access(kProgram, X_OK) == 0; }

bool Listening(std::uint16_t port) {
    char local[32];
    // Builds the local address as /proc/net/tcp writes it, hex address then four hex digits of
    // port: port 2000 gives "0100007F:07D0".
    std::snprintf(local, sizeof local, "0100007F:%04X", port);
    std::ifstream table("/proc/net/tcp");
    std::string line;
    // Skips the column header line.
    std::getline(table, line);
    // Reads the first four fields of each row (slot, local address, remote address, state);
    // getline then drops the rest of the row.
    for (std::string slot, address, remote, state; table >> slot >> address >> remote >> state;) {
        // State 0A is LISTEN.
        if (address == local && state == "0A")
            return true;
        std::getline(table, line);
    }
    return false;
}

Ser2net::Ser2net(const std::string &device)
    : m_folder(
          std::filesystem::temp_directory_path() /
          ("orvane-ser2net-" + std::to_string(::getpid()) + "-" + std::to_string(FreeTcpPort()))),
      m_raw(FreeTcpPort()), m_telnet(FreeTcpPort()) {
    std::filesystem::create_directories(m_folder);
    const std::string config = m_folder / "ser2net.yaml";
    const std::string connector = "serialdev," + device + ",9600n81,local";
    std::ofstream(config) << "%YAML 1.1\n---\n"
                          << "connection: &raw\n"
                          << "  accepter: tcp,127.0.0.1," << m_raw << "\n"
                          << "  connector: " << connector << "\n"
                          << "connection: &rfc2217\n"
                          << "  accepter: telnet(rfc2217),tcp,127.0.0.1," << m_telnet << "\n"
                          << "  connector: " << connector << "\n";
    m_process = std::make_unique<ChildProcess>(
        kProgram, std::vector<std::string>{"-n", "-c", config, "-P", m_folder / "ser2net.pid"});
    // Up to 500 tries of 10 ms, about five seconds, for both accepters to listen.
    for (int tries = 0; tries < 500 && !(Listening(m_raw) && Listening(m_telnet)); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!Listening(m_raw) || !Listening(m_telnet)) {
        // Stops the child here because the destructor does not run when the constructor throws.
        Stop();
        throw std::runtime_error("ser2net did not listen: " + m_process->Err());
    }
}

Ser2net::~Ser2net() {
    Stop();
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

std::string Ser2net::SocketPort() const { return "socket://127.0.0.1:" + std::to_string(m_raw); }

std::string Ser2net::Rfc2217Port() const {
    return "rfc2217://127.0.0.1:" + std::to_string(m_telnet);
}

void Ser2net::Stop() {
    if (!m_process)
        return;
    // Waits up to five seconds after SIGTERM; resetting the pointer makes later calls return at
    // once.
    m_process->Signal(SIGTERM);
    m_process->Finish(std::chrono::seconds(5));
    m_process.reset();
}
