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
#include <utility>
#include <vector>

using Clock = PlaybackSchedule::Clock;

// The far end: decodes everything the port sends and notes when each frame was complete.
class FarEnd {
public:
    explicit FarEnd(int master) : m_reader([this, master] { Read(master); }) {}
    ~FarEnd();
    // Waits up to a second for count frames, then gives what came, in order.
    std::vector<std::pair<Clock::time_point, DotMatrixFrame>> Await(std::size_t count);
    std::size_t Received();

private:
    void Read(int master);

    std::atomic<bool> m_stop = false;
    std::mutex m_mutex;
    std::vector<std::pair<Clock::time_point, DotMatrixFrame>> m_frames;
    std::thread m_reader;
};

double Milliseconds(Clock::duration duration);

// The q-th quantile of values (0 < q <= 1), sorting them.
double Quantile(std::vector<double> &values, double q);

// Sets the counters name_p50_ms, name_p99_ms and name_max_ms.
void Report(benchmark::State &state, const char *name, std::vector<double> values);
