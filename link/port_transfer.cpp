#include "link/port_transfer.h"

#include "link/process_setup.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include <poll.h>

std::uint32_t LastError() { return errno != 0 ? static_cast<std::uint32_t>(errno) : EIO; }

std::optional<PortClock::duration> Limit(std::uint64_t ms) {
    if (ms == 0)
        return std::nullopt;
    return std::chrono::milliseconds(ms);
}

// The descriptor is non-blocking, so a move never waits; poll() does, bounded by the earlier of
// the total deadline and the gap after the last byte moved, and cut short by a stop signal.
std::uint32_t Transfer(int fd, Direction direction, const MoveBytes &move, std::byte *data,
                       std::uint32_t count, std::uint32_t &moved,
                       std::optional<PortClock::duration> total,
                       std::optional<PortClock::duration> gap) {
    moved = 0;
    const auto start = PortClock::now();
    std::optional<PortClock::time_point> end;
    if (total)
        end = start + *total;
    std::optional<PortClock::time_point> gapEnd;
    bool hungUp = false;
    bool readable = false;
    const short event = direction == Direction::Read ? POLLIN : POLLOUT;

    while (moved < count) {
        const ssize_t n = move(data + moved, count - moved);
        if (n > 0) {
            moved += static_cast<std::uint32_t>(n);
            if (gap)
                gapEnd = PortClock::now() + *gap;
            continue;
        }
        if (n < 0 && errno != EINTR && errno != EAGAIN)
            return LastError();
        // A hung-up terminal may keep answering with 0 or EAGAIN, and a read of 0 right after
        // poll() reported input is an end of file: either way the device is gone.
        if (hungUp || (n == 0 && readable))
            return EIO;

        std::optional<PortClock::time_point> wake = end;
        if (gapEnd && (!wake || *gapEnd < *wake))
            wake = gapEnd;
        int waitMs = -1;
        if (wake) {
            const auto now = PortClock::now();
            if (now >= *wake)
                return 0;
            // Rounded up, so that poll() never wakes just short of the deadline and spins.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*wake - now).count();
            waitMs =
                static_cast<int>(std::min<std::int64_t>(left, std::numeric_limits<int>::max()));
        }
        // poll skips an entry whose descriptor is negative: no stop pipe, no stop to watch.
        pollfd watches[2] = {{fd, event, 0}, {StopDescriptor(), POLLIN, 0}};
        const int ready = ::poll(watches, 2, waitMs);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return LastError();
        }
        if (watches[1].revents & POLLIN)
            return EINTR;
        const pollfd &watch = watches[0];
        if (watch.revents & POLLNVAL)
            return EBADF;
        // One more try at the call gives the device's own errno, and drains input still buffered.
        if (watch.revents & (POLLHUP | POLLERR))
            hungUp = true;
        readable = (watch.revents & POLLIN) != 0;
    }
    return 0;
}
