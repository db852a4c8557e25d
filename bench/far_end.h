#pragma once

// What the benchmarks that send through a pseudo-terminal share: the far end that reads as
// orvane-display reads, and the figures they print.
#include "core/frame.h"
#include "core/playback_schedule.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

using Clock = PlaybackSchedule::Clock;

// A frame as the far end took it in: when the read that brought its first byte returned, and the
// one that brought its last.
struct Arrival {
    Clock::time_point firstByte;
    Clock::time_point lastByte;
    DotMatrixFrame frame;
};

// The far end: decodes everything the port sends and notes when each frame began and was complete.
class FarEnd {
public:
    explicit FarEnd(int master) : m_reader([this, master] { Read(master); }) {}
    ~FarEnd();
    // Waits up to a second for count frames, then gives what came, in order.
    std::vector<Arrival> Await(std::size_t count);
    // What came so far, in order, without waiting.
    std::vector<Arrival> Arrived();
    std::size_t Received();

private:
    void Read(int master);

    std::atomic<bool> m_stop = false;
    std::mutex m_mutex;
    std::vector<Arrival> m_frames;
    std::thread m_reader;
};

double Milliseconds(Clock::duration duration);

// The q-th quantile of values (0 < q <= 1, values not empty), sorting them.
double Quantile(std::vector<double> &values, double q);

// Sets the counters name_p50_ms, name_p99_ms and name_max_ms; none when values is empty.
void Report(benchmark::State &state, const char *name, std::vector<double> values);
