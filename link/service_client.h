#pragma once

#include <chrono>
#include <string>
#include <string_view>

// A client's end of the display service's socket (core/service_protocol.h): connect, check the
// greeting, then a request and its reply at a time. Every wait is bounded, and ends at once when
// a stop signal has come (link/process_setup.h).

class ServiceConnection {
public:
    ServiceConnection() = default;
    ~ServiceConnection();
    ServiceConnection(const ServiceConnection &) = delete;
    ServiceConnection &operator=(const ServiceConnection &) = delete;

    // Connects to the socket at path and reads its greeting. Returns an empty string when a
    // service of this protocol's version answered, otherwise why not (the connection then
    // closed).
    std::string Open(const std::string &path,
                     std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // Sends text (one or more whole lines) and reads one reply line into reply, without its line
    // feed. Returns an empty string on success, otherwise why it failed.
    std::string Exchange(std::string_view text, std::string &reply,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    std::string ReadLine(std::string &line, std::chrono::steady_clock::time_point deadline);

    int m_fd = -1;
    std::string m_in;
};
