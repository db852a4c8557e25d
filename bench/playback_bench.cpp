// Playback through a pseudo-terminal, read at the far end as orvane-display reads: the deviation
// of each frame's start from the schedule at 20 frames a second, and the highest rate the
// pseudo-terminal sustains with every frame's 88 one-byte writes. The wire itself carries a frame
// in 88 x 11 bits at 115200 baud, 8.4 ms; the figures are printed beside that limit.
#include "core/playback_schedule.h"
#include "far_end.h"
#include "link/display_protocol.h"
#include "link/process_setup.h"
#include "link/sequence_player.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/write_counter.h"

#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

namespace {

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
    FarEnd display(pty.Master());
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
        if (!(received[step].frame == sequence.At(step % sequence.Count()).frame)) {
            state.SkipWithError("a frame arrived out of order");
            return false;
        }
        played.arrivals.push_back(Milliseconds(received[step].lastByte - scheduled[step]));
    }
    played.seconds =
        std::chrono::duration<double>(received.back().lastByte - scheduled.front()).count();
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
