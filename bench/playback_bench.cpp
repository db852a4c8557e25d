// Playback through a pseudo-terminal, read at the far end as orvane-display reads: the deviation
// of each frame's start from the schedule at 20 frames a second, and the highest rate the
// pseudo-terminal sustains with every frame's 88 one-byte writes. The wire itself carries a frame
// in 88 x 11 bits at 115200 baud, 8.4 ms; the figures are printed beside that limit.
#include "core/playback_schedule.h"
#include "link/display_protocol.h"
#include "link/process_setup.h"
#include "link/sequence_player.h"
#include "tests/link/pseudo_terminal.h"
#include "tests/link/write_counter.h"
#include "tools/stream_decoder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace {

using Clock = PlaybackSchedule::Clock;

constexpr double kWireMsPerFrame = 88 * 11 * 1000.0 / kDisplayBaud;

// Frames that differ, so a frame decoded out of order shows.
Sequence Frames(int count, int durationMs) {
    std::vector<TimedFrame> frames;
    for (int n = 0; n < count; ++n) {
        DotMatrixFrame frame;
        for (int cell = 0; cell < kCells; ++cell)
            frame.DecodeColumn(cell, n % kColumns, static_cast<ColumnCode>(0x82 + 4 * n));
        frames.push_back({frame, durationMs});
    }
    return Sequence(frames);
}

// The far end: decodes everything the port sends and notes when each frame was complete.
class Display {
public:
    explicit Display(int master) : m_reader([this, master] { Read(master); }) {}
    ~Display() {
        m_stop = true;
        m_reader.join();
    }
    // Waits up to a second for count frames, then gives what came, in order.
    std::vector<std::pair<Clock::time_point, DotMatrixFrame>> Await(std::size_t count) {
        for (int tries = 0; tries < 100 && Received() < count; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const std::lock_guard lock(m_mutex);
        return m_frames;
    }

private:
    std::size_t Received() {
        const std::lock_guard lock(m_mutex);
        return m_frames.size();
    }
    void Read(int master) {
        StreamDecoder decoder;
        std::uint8_t buffer[4096];
        while (!m_stop) {
            pollfd watch{master, POLLIN, 0};
            if (poll(&watch, 1, 20) <= 0)
                continue;
            const ssize_t got = read(master, buffer, sizeof buffer);
            for (ssize_t i = 0; i < got; ++i) {
                if (decoder.Feed(buffer[i]).kind == DecoderEvent::Kind::Frame) {
                    const std::lock_guard lock(m_mutex);
                    m_frames.emplace_back(Clock::now(), decoder.Frame());
                }
            }
        }
    }

    std::atomic<bool> m_stop = false;
    std::mutex m_mutex;
    std::vector<std::pair<Clock::time_point, DotMatrixFrame>> m_frames;
    std::thread m_reader;
};

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// The q-th quantile of values (0 < q <= 1), sorting them.
double Quantile(std::vector<double> &values, double q) {
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

void Report(benchmark::State &state, const char *name, std::vector<double> values) {
    state.counters[std::string(name) + "_p50_ms"] = Quantile(values, 0.50);
    state.counters[std::string(name) + "_p99_ms"] = Quantile(values, 0.99);
    state.counters[std::string(name) + "_max_ms"] = Quantile(values, 1.0);
}

struct Played {
    // Each upload's start, and each frame's arrival, after its scheduled time.
    std::vector<double> starts;
    std::vector<double> arrivals;
    // From the first scheduled start to the last arrival.
    double seconds = 0;
};

// Plays steps frames of the sequence through the port into a display with the player the
// command line uses, each when the schedule says or, unpaced, as soon as the one before is
// written; checks that every frame arrived, in order, and went in 88 writes.
bool Play(benchmark::State &state, const Sequence &sequence, std::uint64_t steps, bool paced,
          Played &played) {
    PseudoTerminal pty;
    SerialPort port;
    if (OpenPort(port.handle, pty.Device(), kDisplayBaud, false) != 0) {
        state.SkipWithError("the pseudo-terminal did not open as a port");
        return false;
    }
    Display display(pty.Master());
    // Each step's start on the player's schedule, as it asks to wait for it.
    std::vector<Clock::time_point> scheduled;
    const WaitUntil wait = [&](Clock::time_point start) {
        // The wait after the last frame would only hold the benchmark up.
        if (scheduled.size() == steps)
            return false;
        scheduled.push_back(start);
        if (paced) {
            SleepUnlessStopped(start);
            played.starts.push_back(Milliseconds(Clock::now() - start));
        }
        return true;
    };
    CountWritesTo(port.handle);
    PlaySequence(
        port, sequence, 0, [] { return Clock::now(); }, wait);
    const long writes = CountedWrites();
    const auto received = display.Await(steps);
    ClosePort(port.handle);

    if (received.size() != steps || writes != 88 * static_cast<long>(steps)) {
        state.SkipWithError("a frame was lost or not sent in 88 writes");
        return false;
    }
    for (std::uint64_t step = 0; step < steps; ++step) {
        if (!(received[step].second == sequence.At(step % sequence.Count()).frame)) {
            state.SkipWithError("a frame arrived out of order");
            return false;
        }
        played.arrivals.push_back(Milliseconds(received[step].first - scheduled[step]));
    }
    played.seconds =
        std::chrono::duration<double>(received.back().first - scheduled.front()).count();
    return true;
}

// Frames of durationMs for as many steps as the argument says, on schedule.
void PlaybackOnSchedule(benchmark::State &state, int durationMs) {
    for (auto _ : state) {
        Played played;
        if (!Play(state, Frames(4, durationMs), static_cast<std::uint64_t>(state.range(0)), true,
                  played))
            return;
        Report(state, "start", played.starts);
        Report(state, "arrival", played.arrivals);
    }
    state.counters["fps"] = 1000.0 / durationMs;
    state.counters["wire_ms_per_frame"] = kWireMsPerFrame;
}

// Frames back to back, each written as soon as the one before: what the port and the reader
// sustain.
void SustainedRate(benchmark::State &state) {
    for (auto _ : state) {
        Played played;
        const auto steps = static_cast<std::uint64_t>(state.range(0));
        if (!Play(state, Frames(5, kMinDurationMs), steps, false, played))
            return;
        state.counters["fps"] = static_cast<double>(steps) / played.seconds;
        state.counters["ms_per_frame"] = played.seconds * 1000 / static_cast<double>(steps);
    }
    state.counters["wire_limit_fps"] = 1000 / kWireMsPerFrame;
    state.counters["wire_ms_per_frame"] = kWireMsPerFrame;
}

} // namespace

// 20 frames a second for 10 s, and the shortest duration a frame has (100 a second) for 5 s.
BENCHMARK_CAPTURE(PlaybackOnSchedule, at_20_fps, 50)
    ->Arg(200)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PlaybackOnSchedule, at_100_fps, kMinDurationMs)
    ->Arg(500)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SustainedRate)->Arg(2000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
