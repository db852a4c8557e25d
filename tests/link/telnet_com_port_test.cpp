// RFC 2217 against servers that answer otherwise than ser2net does: refusals, requests of their
// own, notifications among the answers. The test plays the server on a real socket.
#include "link/network_port.h"
#include "link/serial_port.h"
#include "tests/support/loopback.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;

// How the server answers each request of the client; by default as ser2net does.
struct Policy {
    bool refuseComPort = false;
    // The value the server answers SET-BAUDRATE with, when not the one asked for.
    std::optional<Bytes> baudAnswer;
    // Sent first, before any answer.
    Bytes greeting;
};

// A server on 127.0.0.1 that answers the client's telnet requests by policy and records what the
// client sent it, until the client closes the connection.
class ScriptedServer {
public:
    explicit ScriptedServer(Policy policy) : m_policy(std::move(policy)) {
        EXPECT_EQ(::listen(m_listener, 1), 0);
        m_thread = std::thread([this] { Serve(); });
    }
    ~ScriptedServer() {
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listener);
    }

    std::string Name() const { return "rfc2217://127.0.0.1:" + std::to_string(m_port); }
    // Waits for the client to close, then gives everything it sent.
    Bytes Received() {
        m_thread.join();
        return m_received;
    }

private:
    void Serve() {
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        Send(client, m_policy.greeting);
        std::size_t parsed = 0;
        for (;;) {
            pollfd watch{client, POLLIN, 0};
            if (::poll(&watch, 1, 10000) <= 0)
                break;
            std::uint8_t chunk[256];
            const ssize_t n = ::read(client, chunk, sizeof chunk);
            if (n <= 0)
                break;
            m_received.insert(m_received.end(), chunk, chunk + n);
            parsed = Answer(client, parsed);
        }
        ::close(client);
    }

    // Answers every whole request from offset on; returns where the unanswered rest begins.
    std::size_t Answer(int client, std::size_t at) {
        const Bytes &r = m_received;
        while (at < r.size()) {
            if (r[at] != IAC) {
                ++at;
                continue;
            }
            if (at + 2 < r.size() && r[at + 1] >= WILL && r[at + 1] <= DONT) {
                const std::uint8_t verb = r[at + 1];
                const std::uint8_t option = r[at + 2];
                if (verb == WILL && option == 44)
                    Send(client, {IAC, m_policy.refuseComPort ? DONT : DO, 44});
                else if (verb == WILL && option == 0)
                    Send(client, {IAC, DO, 0});
                else if (verb == DO && option == 0)
                    Send(client, {IAC, WILL, 0});
                at += 3;
                continue;
            }
            if (at + 1 < r.size() && r[at + 1] == SB) {
                std::size_t end = at + 2;
                while (end + 1 < r.size() && !(r[end] == IAC && r[end + 1] == SE))
                    ++end;
                if (end + 1 >= r.size())
                    return at;
                Bytes value(r.begin() + static_cast<long>(at) + 4,
                            r.begin() + static_cast<long>(end));
                const std::uint8_t command = r[at + 3];
                if (command == 1 && m_policy.baudAnswer)
                    value = *m_policy.baudAnswer;
                // A notification first, which the client must not take for the answer.
                Bytes answer{IAC,
                             SB,
                             44,
                             107,
                             0x30,
                             IAC,
                             SE,
                             IAC,
                             SB,
                             44,
                             static_cast<std::uint8_t>(command + 100)};
                answer.insert(answer.end(), value.begin(), value.end());
                answer.insert(answer.end(), {IAC, SE});
                Send(client, answer);
                at = end + 2;
                continue;
            }
            if (at + 1 >= r.size())
                return at;
            at += 2;
        }
        return at;
    }

    static void Send(int client, const Bytes &bytes) {
        if (bytes.empty())
            return;
        const ssize_t sent = ::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // A client that has given up on this server may have closed its end already.
        if (sent < 0 && (errno == EPIPE || errno == ECONNRESET))
            return;
        EXPECT_EQ(sent, static_cast<ssize_t>(bytes.size()));
    }

    Policy m_policy;
    std::uint16_t m_port = 0;
    int m_listener = LoopbackSocket(m_port);
    Bytes m_received;
    std::thread m_thread;
};

bool Contains(const Bytes &haystack, const Bytes &needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}

TEST(TelnetComPort, AServerThatRefusesIsReported) {
    struct Case {
        const char *what;
        Policy policy;
        std::uint32_t error;
    };
    const Case cases[] = {
        {"no COM-PORT-OPTION", {true, {}, {}}, kNoComPortServer},
        {"another baud rate", {false, Bytes{0, 0, 0x25, 0x80}, {}}, kSettingRefused},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedServer server(c.policy);
        PortHandle handle = kNeverOpened;
        EXPECT_EQ(OpenPort(handle, server.Name(), 115200, false), c.error);
        EXPECT_EQ(handle, kInvalidHandle);
    }
}

// The server's own requests are declined, save those a serial line can live with, and its
// notifications and commands among the data are not data.
TEST(TelnetComPort, TheServersOwnRequestsAreAnsweredAndItsCommandsAreNotData) {
    // DO TERMINAL-TYPE, WILL ECHO, WILL SUPPRESS-GO-AHEAD, then a NOP.
    ScriptedServer server({false, {}, {IAC, DO, 24, IAC, WILL, 1, IAC, WILL, 3, IAC, 241}});
    PortHandle handle = kNeverOpened;
    ASSERT_EQ(OpenPort(handle, server.Name(), 115200, true), 0u);
    const std::uint8_t data[] = {0x16, 0xFF, 0x00};
    EXPECT_EQ(WriteExact(handle, data, sizeof data), 0u);
    EXPECT_EQ(ClosePort(handle), 0u);
    const Bytes sent = server.Received();
    EXPECT_TRUE(Contains(sent, {IAC, WONT, 24}));
    EXPECT_TRUE(Contains(sent, {IAC, DONT, 1}));
    EXPECT_TRUE(Contains(sent, {IAC, DO, 3}));
    // Seven data bits, as asked for, and the data escaped after the last setting.
    EXPECT_TRUE(Contains(sent, {IAC, SB, 44, 2, 7, IAC, SE}));
    const Bytes tail{IAC, SB, 44, 5, 14, IAC, SE, 0x16, IAC, IAC, 0x00};
    ASSERT_GE(sent.size(), tail.size());
    EXPECT_EQ(Bytes(sent.end() - static_cast<long>(tail.size()), sent.end()), tail);
}

} // namespace
