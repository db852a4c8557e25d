#pragma once

#include <chrono>
#include <string>
#include <string_view>

// A client of the display service's socket for tests: connects (waiting for the service to
// listen), sends lines and reads lines, each wait bounded by a timeout.
class ServiceClient {
public:
    // Connects to the socket at path, trying again until the timeout while nobody listens
    // there yet. Valid() tells whether it got through.
    explicit ServiceClient(const std::string &path,
                           std::chrono::milliseconds timeout = std::chrono::seconds(10));
    ~ServiceClient();
    ServiceClient(const ServiceClient &) = delete;
    ServiceClient &operator=(const ServiceClient &) = delete;

    bool Valid() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }

    // Sends bytes as they are; false when the send failed.
    bool Send(std::string_view bytes) const;
    // The next line without its line feed, or nothing when none came in time or the connection
    // ended first (Ended() then says so).
    std::string ReadLine(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    bool Ended() const { return m_ended; }
    // Sends line and a line feed and reads the reply line.
    std::string Request(std::string_view line);
    // Waits for the service to close the connection, reading and dropping what comes before;
    // false when it is still open after the timeout.
    bool AwaitEnd(std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    int m_fd = -1;
    std::string m_in;
    bool m_ended = false;
};
