#pragma once

#include "tests/support/child_process.h"

#include <cstdint>
#include <memory>
#include <string>

// Debian's LCDd, started by a test or benchmark with a configuration of its own in a scratch
// folder: its text driver at 8 x 1 (the frames it prints are thrown away), on 127.0.0.1 and a
// free port, in the foreground. LCDd drops to the user nobody, as it does when run as root.
class Lcdd {
public:
    // Why a test that needs LCDd skips, when Installed() is false.
    static constexpr const char *kMissing =
        "LCDd is not installed (Debian package lcdproc; scripts/packages installs it)";
    static bool Installed();

    // Starts LCDd and waits until it listens; throws std::runtime_error when it does not.
    Lcdd();
    // Stops it and removes the scratch folder.
    ~Lcdd();
    Lcdd(const Lcdd &) = delete;
    Lcdd &operator=(const Lcdd &) = delete;

    std::uint16_t Port() const { return m_port; }

private:
    std::string m_folder;
    std::uint16_t m_port = 0;
    std::unique_ptr<ChildProcess> m_process;
};

// Debian's lcdproc client, the one LCDd comes with.
struct LcdprocClient {
    static constexpr const char *kProgram = "/usr/bin/lcdproc";
    static constexpr const char *kMissing =
        "the lcdproc client is not installed (Debian package lcdproc; scripts/packages installs "
        "it)";
    static bool Installed();
    // Writes a configuration for the client at path with none of its screens active, so that
    // only the screens named on its command line are added.
    static void WriteQuietConfig(const std::string &path);
};
