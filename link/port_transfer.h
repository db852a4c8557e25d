#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include <sys/types.h>

// The one wait loop of the port layer, behind every read and write of a terminal or a network
// port, and behind the waits of a network port's opening.

// steady_clock is CLOCK_MONOTONIC here, so a clock change cannot stretch or cut a deadline.
using PortClock = std::chrono::steady_clock;

// The errno of the call that just failed; EIO when a call failed without setting one.
std::uint32_t LastError();

// Zero stands for no limit in every time-out field.
std::optional<PortClock::duration> Limit(std::uint64_t ms);

enum class Direction { Read, Write };

// One try at moving up to count bytes at data without waiting, as read() and write() do on a
// non-blocking descriptor: the bytes moved, 0 for the end of the input, or -1 with errno set
// (EAGAIN when nothing can move yet).
using MoveBytes = std::function<ssize_t(std::byte *data, std::size_t count)>;

// Moves count bytes through move, waiting with poll() for fd to become readable or writable
// between tries, until all have moved, total has passed since the start, gap has passed since the
// last byte moved, or a stop signal came (StopDescriptor). moved is the number of bytes moved. A
// time-out is not an error: it returns 0 with the bytes so far. Returns EINTR for a stop signal,
// EBADF for a descriptor poll() does not know, EIO when the descriptor hung up or its input ended
// after poll() reported it readable, and the errno of a move or poll() that failed other than for
// EINTR or EAGAIN.
std::uint32_t Transfer(int fd, Direction direction, const MoveBytes &move, std::byte *data,
                       std::uint32_t count, std::uint32_t &moved,
                       std::optional<PortClock::duration> total,
                       std::optional<PortClock::duration> gap);
