#pragma once

#include "link/port_names.h"
#include "link/telnet_com_port.h"

#include <cerrno>
#include <chrono>
#include <cstdint>

// The TCP side of the network ports: the connection, the RFC 2217 negotiation that sets the far
// line, and the way the connection ends. OpenPort and ClosePort (link/serial_port.h) use them.

// How long a connection may take to be made, name lookup included.
inline constexpr auto kConnectLimit = std::chrono::seconds(3);
// How long the server may take to answer each step of the RFC 2217 negotiation.
inline constexpr auto kAnswerLimit = std::chrono::seconds(2);

// The error numbers a network port's opening gives besides those of its system calls.
// The host name is not known.
inline constexpr std::uint32_t kUnknownHost = ENXIO;
// No connection was made within kConnectLimit.
inline constexpr std::uint32_t kNoConnection = ETIMEDOUT;
// The server declined COM-PORT-OPTION or BINARY, or did not answer a step within kAnswerLimit.
inline constexpr std::uint32_t kNoComPortServer = EPROTO;
// The server answered a line setting with another value than the one asked for.
inline constexpr std::uint32_t kSettingRefused = ENOTSUP;

// Looks address's host up and connects to its port, trying each address the lookup gave in turn,
// all within kConnectLimit; ends at once with EINTR on a stop signal. On success stores a
// non-blocking, close-on-exec TCP socket with TCP_NODELAY in fd and returns 0. On failure leaves
// fd alone and returns kUnknownHost, EAGAIN when the name server did not answer, kNoConnection,
// or the errno of the failed call (ECONNREFUSED when nothing listens on the port).
std::uint32_t ConnectTcp(const NetworkAddress &address, int &fd);

// Agrees on COM-PORT-OPTION and BINARY in both directions with the server behind fd, then sets
// the far line: baud, 8 data bits (7 with sevenBit), no parity, two stop bits, no flow control
// out or in. Sends each step once its answer came and checks the answer against it. Data that
// comes meanwhile belongs to the line's earlier session and is dropped. Returns 0, or the first
// failure: kNoComPortServer, kSettingRefused, EIO when the server closed the connection, EINTR
// on a stop signal, or the errno of a failed read or send.
std::uint32_t NegotiateComPort(int fd, TelnetComPort &telnet, std::uint32_t baud, bool sevenBit);

// Ends the connection without losing output on its way: announces the end of the output, waits
// up to a second for the server to close its side (reading and dropping what still comes, since
// input left unread would make close() reset the connection), then closes fd. Returns close()'s
// errno.
std::uint32_t CloseConnection(int fd);

// With on, holds the socket's small writes back to send them together (TCP_CORK); off sends what
// is held at once. The result is ignored: a socket that refuses only sends more packets.
void CorkOutput(int fd, bool on);
