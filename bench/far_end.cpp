/*
 * A reader thread polls the master side of the pseudo-terminal, feeds every byte to a
 * StreamDecoder and, under a mutex, records each decoded frame with the read times of its first
 * and last byte; the other methods copy that list out. The destructor sets the stop flag and
 * joins, which the 20 ms poll timeout keeps prompt.
 */
#include "far_end.h"

#include "link/stream_decoder.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <poll.h>
#include <unistd.h>

FarEnd::~FarEnd() {
    m_stop = true;
    m_reader.join();
}

std::vector<Arrival> FarEnd::Await(std::size_t count) {
    // At most 100 tries of 10 ms each: about a second.
    for (int tries = 0; tries < 100 && Received() < count; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Arrived();
}

std::vector<Arrival> FarEnd::Arrived() {
    const std::lock_guard lock(m_mutex);
    return m_frames;
}

std::size_t FarEnd::Received() {
    const std::lock_guard lock(m_mutex);
    return m_frames.size();
}

void FarEnd::Read(int master) {
    StreamDecoder decoder;
    std::uint8_t buffer[4096];
    // Whether the next byte begins a stream, and when the one under way began.
    bool between = true;
    Clock::time_point began;
    while (!m_stop) {
        pollfd watch{master, POLLIN, 0};
        if (poll(&watch, 1, 20) <= 0)
            continue;
        const ssize_t got = read(master, buffer, sizeof buffer);
        const Clock::time_point readAt = Clock::now();
        for (ssize_t i = 0; i < got; ++i) {
            if (between)
                began = readAt;
            const DecoderEvent event = decoder.Feed(buffer[i]);
            // Any decoder event other than None ends a stream, so the next byte's read time
            // becomes the next start.
            between = event.kind != DecoderEvent::Kind::None;
            if (event.kind == DecoderEvent::Kind::Frame) {
                const std::lock_guard lock(m_mutex);
                m_frames.push_back({began, readAt, decoder.Frame()});
            }
        }
    }
}

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

double Quantile(std::vector<double> &values, double q) {
    std::sort(values.begin(), values.end());
    // Nearest rank: for 10 values and q 0.99, rank is ceil(9.9) = 10, the largest; the clamp turns
    // rank 0 into the first.
    const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

void Report(benchmark::State &state, const char *name, std::vector<double> values) {
    if (values.empty())
        return;
    state.counters[std::string(name) + "_p50_ms"] = Quantile(values, 0.50);
    state.counters[std::string(name) + "_p99_ms"] = Quantile(values, 0.99);
    state.counters[std::string(name) + "_max_ms"] = Quantile(values, 1.0);
}
