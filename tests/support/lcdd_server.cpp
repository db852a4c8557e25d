/*
 * Starts LCDd with a configuration written into a new scratch folder, waits until its port accepts
 * connections, and stops it again on destruction; LcdprocClient writes the client's configuration.
 */
#include "tests/support/lcdd_server.h"

#include "tests/support/loopback.h"
#include "tests/support/ser2net_server.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <unistd.h>

namespace {
constexpr const char *kProgram = "/usr/sbin/LCDd";
}

bool Lcdd::Installed() { return ::access(kProgram, X_OK) == 0; }

// The process id and a free port make the folder name differ between runs going on at once.
Lcdd::Lcdd()
    : m_folder(std::filesystem::temp_directory_path() /
               ("orvane-lcdd-" + std::to_string(::getpid()) + "-" + std::to_string(FreeTcpPort()))),
      m_port(FreeTcpPort()) {
    std::filesystem::create_directories(m_folder);
    const std::string config = m_folder + "/LCDd.conf";
    // The temporary stream is flushed and closed at the end of this statement, before LCDd reads
    // the file.
    std::ofstream(config) << "[server]\n"
                          << "DriverPath=/usr/lib/x86_64-linux-gnu/lcdproc/\n"
                          << "Driver=text\n"
                          << "Bind=127.0.0.1\n"
                          << "Port=" << m_port << "\n"
                          << "ReportLevel=1\n"
                          << "ReportToSyslog=no\n"
                          << "Foreground=yes\n"
                          << "ServerScreen=blank\n"
                          << "WaitTime=4\n"
                          << "[text]\n"
                          << "Size=8x1\n";
    // The text driver prints every frame; a pipe nobody reads would stop LCDd once full.
    m_process = std::make_unique<ChildProcess>(
        "/bin/sh", std::vector<std::string>{"-c", std::string("exec ") + kProgram + " -f -c " +
                                                      config + " >/dev/null"});
    // Checks every 10 ms for up to 500 tries, about five seconds.
    for (int tries = 0; tries < 500 && !Listening(m_port); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!Listening(m_port)) {
        // Stopping before the throw lets Finish collect LCDd's standard error for the message.
        m_process->Signal(SIGTERM);
        m_process->Finish(std::chrono::seconds(5));
        throw std::runtime_error("LCDd did not listen: " + m_process->Err());
    }
}

Lcdd::~Lcdd() {
    // Because exec replaced the shell with LCDd, SIGTERM reaches LCDd itself; Finish kills it if
    // it has not ended within 5 s.
    m_process->Signal(SIGTERM);
    m_process->Finish(std::chrono::seconds(5));
    std::error_code ignored;
    // The error code keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_folder, ignored);
}

bool LcdprocClient::Installed() { return ::access(kProgram, X_OK) == 0; }

void LcdprocClient::WriteQuietConfig(const std::string &path) {
    std::ofstream config(path);
    config << "[lcdproc]\nReportLevel=1\nReportToSyslog=false\n";
    for (const char *screen :
         {"CPU", "Iface", "Memory", "Load", "TimeDate", "About", "SMP-CPU", "OldTime", "BigClock",
          "Uptime", "Battery", "CPUGraph", "ProcSize", "Disk", "MiniClock"})
        config << "[" << screen << "]\nActive=false\n";
}
