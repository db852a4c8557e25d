#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

// The client side of a telnet connection that carries a serial line (RFC 854 and RFC 2217): the
// data escaped and unescaped, the option negotiation, and the COM-PORT-OPTION commands that set
// the far line. It reads and writes a connected non-blocking socket it does not own.
class TelnetComPort {
public:
    // The COM-PORT-OPTION commands the client sends; the server answers each with its code
    // plus 100 and the value it took.
    enum Command : std::uint8_t {
        kSetBaudRate = 1,
        kSetDataSize = 2,
        kSetParity = 3,
        kSetStopSize = 4,
        kSetControl = 5,
    };

    enum class Agreement { Pending, Agreed, Refused };

    // Queues the requests that open the session: WILL COM-PORT-OPTION, WILL BINARY, DO BINARY.
    void RequestOptions();
    // Agreed once the server took all three, Refused when it declined one.
    Agreement Options() const;

    // Queues the command with its value and forgets an earlier answer to it.
    void RequestSetting(Command command, const std::vector<std::uint8_t> &value);
    // The value the server answered the command with since it was last requested, if it has.
    std::optional<std::vector<std::uint8_t>> Answer(Command command) const;

    // As read() on the socket, for the data alone: reads up to count bytes off the wire and gives
    // the data among them, handling the telnet commands they hold. Returns -1 with EAGAIN when
    // only commands came, and 0 at the end of the input.
    ssize_t Receive(int fd, std::byte *data, std::size_t count);
    // As write() on the socket, for data that is escaped on the way: returns the data bytes
    // taken, or -1 with errno (EAGAIN while queued telnet bytes still wait to go).
    ssize_t Send(int fd, const std::byte *data, std::size_t count);

private:
    enum class State { Data, Command, Option, Sub, SubCommand };

    void Decode(std::uint8_t byte, std::byte *data, std::size_t &taken);
    void Negotiate(std::uint8_t verb, std::uint8_t option);
    void EndSubnegotiation();
    void Queue(std::initializer_list<std::uint8_t> bytes);
    // Sends what is queued; false, with errno, while some is left.
    bool Flush(int fd);

    // Per option: whether it is on, whether this side asked for it and waits, and whether the
    // server declined the request. "Ours" are the options this side performs (WILL/WONT),
    // "theirs" those the server performs (DO/DONT).
    struct Side {
        std::array<bool, 256> on{};
        std::array<bool, 256> asked{};
        std::array<bool, 256> refused{};
    };
    Side m_ours;
    Side m_theirs;

    State m_state = State::Data;
    std::uint8_t m_verb = 0;
    std::vector<std::uint8_t> m_sub;
    std::array<std::optional<std::vector<std::uint8_t>>, 6> m_answers;
    // Telnet bytes not yet on the wire: requests, replies, and the half of an escaped 0xFF that
    // did not fit.
    std::string m_out;
};
