#include "link/telnet_com_port.h"

#include <algorithm>
#include <cerrno>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::uint8_t kIac = 255;
constexpr std::uint8_t kDont = 254;
constexpr std::uint8_t kDo = 253;
constexpr std::uint8_t kWont = 252;
constexpr std::uint8_t kWill = 251;
constexpr std::uint8_t kSb = 250;
constexpr std::uint8_t kSe = 240;

constexpr std::uint8_t kBinary = 0;
constexpr std::uint8_t kSuppressGoAhead = 3;
constexpr std::uint8_t kComPortOption = 44;

// The server's answers carry the command's code plus this.
constexpr std::uint8_t kAnswerOffset = 100;

// A server's subnegotiation longer than this is none this client reads (a signature, say), so
// only its start is kept.
constexpr std::size_t kLongestSub = 64;

// How much one Receive or Send moves at most, so that its buffer stays on the stack.
constexpr std::size_t kChunk = 512;

} // namespace

void TelnetComPort::RequestOptions() {
    m_ours.asked[kComPortOption] = true;
    m_ours.asked[kBinary] = true;
    m_theirs.asked[kBinary] = true;
    Queue({kIac, kWill, kComPortOption, kIac, kWill, kBinary, kIac, kDo, kBinary});
}

TelnetComPort::Agreement TelnetComPort::Options() const {
    if (m_ours.refused[kComPortOption] || m_ours.refused[kBinary] || m_theirs.refused[kBinary])
        return Agreement::Refused;
    if (m_ours.on[kComPortOption] && m_ours.on[kBinary] && m_theirs.on[kBinary])
        return Agreement::Agreed;
    return Agreement::Pending;
}

void TelnetComPort::RequestSetting(Command command, const std::vector<std::uint8_t> &value) {
    m_answers[command].reset();
    Queue({kIac, kSb, kComPortOption, command});
    for (const std::uint8_t byte : value) {
        m_out += static_cast<char>(byte);
        if (byte == kIac)
            m_out += static_cast<char>(kIac);
    }
    Queue({kIac, kSe});
}

std::optional<std::vector<std::uint8_t>> TelnetComPort::Answer(Command command) const {
    return m_answers[command];
}

ssize_t TelnetComPort::Receive(int fd, std::byte *data, std::size_t count) {
    // A request that did not fit earlier goes first; the read reports the connection's state.
    Flush(fd);
    std::uint8_t wire[kChunk];
    const ssize_t n = ::read(fd, wire, std::min(count, sizeof wire));
    if (n <= 0)
        return n;
    // Unescaping only shrinks, so the data fits in count.
    std::size_t taken = 0;
    for (ssize_t i = 0; i < n; ++i)
        Decode(wire[i], data, taken);
    Flush(fd);
    if (taken == 0) {
        errno = EAGAIN;
        return -1;
    }
    return static_cast<ssize_t>(taken);
}

ssize_t TelnetComPort::Send(int fd, const std::byte *data, std::size_t count) {
    if (!Flush(fd))
        return -1;
    count = std::min(count, kChunk);
    std::uint8_t wire[2 * kChunk];
    std::size_t length = 0;
    for (std::size_t i = 0; i < count; ++i) {
        wire[length++] = static_cast<std::uint8_t>(data[i]);
        if (data[i] == std::byte{kIac})
            wire[length++] = kIac;
    }
    const ssize_t sent = ::send(fd, wire, length, MSG_NOSIGNAL);
    if (sent < 0)
        return -1;
    // The data bytes whose wire bytes went out; an 0xFF cut in half is taken, and its second
    // half goes first next time.
    std::size_t used = 0;
    std::size_t taken = 0;
    while (taken < count && used < static_cast<std::size_t>(sent)) {
        used += data[taken] == std::byte{kIac} ? 2 : 1;
        ++taken;
    }
    if (used > static_cast<std::size_t>(sent))
        m_out += static_cast<char>(kIac);
    return static_cast<ssize_t>(taken);
}

void TelnetComPort::Decode(std::uint8_t byte, std::byte *data, std::size_t &taken) {
    switch (m_state) {
    case State::Data:
        if (byte == kIac)
            m_state = State::Command;
        else
            data[taken++] = std::byte{byte};
        return;
    case State::Command:
        m_state = State::Data;
        if (byte == kIac) {
            data[taken++] = std::byte{kIac};
        } else if (byte >= kWill && byte <= kDont) {
            m_verb = byte;
            m_state = State::Option;
        } else if (byte == kSb) {
            m_sub.clear();
            m_state = State::Sub;
        }
        // Any other command (NOP, GA, a data mark) means nothing to a serial line.
        return;
    case State::Option:
        Negotiate(m_verb, byte);
        m_state = State::Data;
        return;
    case State::Sub:
        if (byte == kIac)
            m_state = State::SubCommand;
        else if (m_sub.size() < kLongestSub)
            m_sub.push_back(byte);
        return;
    case State::SubCommand:
        if (byte == kIac) {
            if (m_sub.size() < kLongestSub)
                m_sub.push_back(kIac);
            m_state = State::Sub;
            return;
        }
        // IAC SE ends it; IAC and anything else is a broken one, dropped as well.
        if (byte == kSe)
            EndSubnegotiation();
        m_state = State::Data;
        return;
    }
}

// Each side turns on only the options this client can live with, and answers only a change of
// state, so that two peers never keep answering each other.
void TelnetComPort::Negotiate(std::uint8_t verb, std::uint8_t option) {
    const bool theirs = verb == kWill || verb == kWont;
    Side &side = theirs ? m_theirs : m_ours;
    const bool enable = verb == kWill || verb == kDo;
    const bool acceptable =
        option == kBinary || option == kSuppressGoAhead || (!theirs && option == kComPortOption);
    const std::uint8_t yes = theirs ? kDo : kWill;
    const std::uint8_t no = theirs ? kDont : kWont;
    if (enable) {
        if (side.on[option])
            return;
        if (!acceptable) {
            Queue({kIac, no, option});
            return;
        }
        side.on[option] = true;
        // A request of this side's own is answered by this agreement; any other is answered.
        if (!side.asked[option])
            Queue({kIac, yes, option});
        side.asked[option] = false;
    } else if (side.on[option]) {
        side.on[option] = false;
        Queue({kIac, no, option});
    } else if (side.asked[option]) {
        side.asked[option] = false;
        side.refused[option] = true;
    }
}

void TelnetComPort::EndSubnegotiation() {
    if (m_sub.size() < 2 || m_sub[0] != kComPortOption || m_sub[1] < kAnswerOffset)
        return;
    const std::size_t command = m_sub[1] - kAnswerOffset;
    if (command < m_answers.size())
        m_answers[command] = std::vector<std::uint8_t>(m_sub.begin() + 2, m_sub.end());
}

void TelnetComPort::Queue(std::initializer_list<std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes)
        m_out += static_cast<char>(byte);
}

bool TelnetComPort::Flush(int fd) {
    while (!m_out.empty()) {
        const ssize_t sent = ::send(fd, m_out.data(), m_out.size(), MSG_NOSIGNAL);
        if (sent < 0)
            return false;
        m_out.erase(0, static_cast<std::size_t>(sent));
    }
    return true;
}
