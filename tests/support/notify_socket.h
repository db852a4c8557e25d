#pragma once

#include <chrono>
#include <string>

// The datagram socket systemd would give a service as NOTIFY_SOCKET, bound at a path of the
// test's, for the test to read the states it is told.
class NotifySocket {
public:
    explicit NotifySocket(std::string path);
    ~NotifySocket();
    NotifySocket(const NotifySocket &) = delete;
    NotifySocket &operator=(const NotifySocket &) = delete;

    // False when the socket could not be bound.
    bool Valid() const { return m_bound; }
    // NOTIFY_SOCKET=PATH, for the service's environment.
    std::string Environment() const { return "NOTIFY_SOCKET=" + m_path; }

    // The next message that holds the line, the ones before it dropped; empty when none came in
    // time.
    std::string Await(const std::string &line,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    std::string m_path;
    int m_fd = -1;
    bool m_bound = false;
};
