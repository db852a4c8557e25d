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
    // closed, LastError saying it as a number).
    std::string Open(const std::string &path,
                     std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // Sends text (one or more whole lines) and reads one reply line into reply, without its line
    // feed. Returns an empty string on success, otherwise why it failed.
    std::string Exchange(std::string_view text, std::string &reply,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10));

    bool IsOpen() const { return m_fd >= 0; }
    // Why the last Open or Exchange failed, as an error number: the errno of the call that
    // failed, ETIMEDOUT for no answer in time, EINTR for a stop signal, ECONNRESET for a service
    // that closed the connection, EPROTO for an answer that is no orvaned of this version or a
    // reply too long; 0 after a success.
    int LastError() const { return m_error; }

private:
    std::string ReadLine(std::string &line, std::chrono::steady_clock::time_point deadline);

    // Sets LastError and gives why back.
    std::string Fail(int error, std::string why);

    int m_fd = -1;
    std::string m_in;
    int m_error = 0;
};

// The socket of the service that a program of ours reaches when told nothing else:
// ORVANE_SERVICE's value when it is set and not empty, otherwise UsersServiceSocket (empty when
// XDG_RUNTIME_DIR is unset too).
std::string ServiceSocketPath();

// Whether path names a socket now, through symbolic links; a terminal never is one.
bool IsSocketFile(const std::string &path);
