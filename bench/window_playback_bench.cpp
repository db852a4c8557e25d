// Play through the window: 200 frames that differ, loaded from a file and played with the window's
// real timers through a pseudo-terminal into a far end that reads as orvane-display reads. Frame k
// is due when Play was chosen plus the durations of the frames before it; its start is the first
// write() of its upload, and it is also timed at the far end by its first byte and its last (which
// add the far end's own wake-up). Goal: every frame arrives, in order, and its upload starts within
// 2 ms of its time at the 99th percentile.
#include "core/sequence_file.h"
#include "tests/support/random_frames.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/write_counter.h"
#include "window_on_terminal.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kFrames = 200;
constexpr double kGoalP99Ms = 2;
constexpr int kTickMs = 100;

// kFrames frames of durationMs, no two alike, so that each arrival names its frame.
Sequence DistinctFrames(int durationMs) {
    std::mt19937 random(1);
    std::vector<TimedFrame> frames;
    std::set<ColumnSequence> seen;
    while (frames.size() < kFrames) {
        const DotMatrixFrame frame = RandomFrame(random);
        if (seen.insert(frame.EncodeAll()).second)
            frames.push_back({frame, durationMs});
    }
    return Sequence(frames);
}

// What reached the display, against the schedule.
struct Outcome {
    // The frames of the sequence that arrived, each counted once, and all frames decoded.
    std::size_t frames = 0;
    std::size_t arrivals = 0;
    // Every arrival was a frame of the sequence, after the ones before it, and came once.
    bool inOrder = true;
    // How far each frame's first and last byte came from its time, early or late.
    std::vector<double> firstByte;
    std::vector<double> lastByte;
    // How far each upload's first write came from its frame's time.
    std::vector<double> uploadStart;
};

Outcome Compare(const Sequence &sequence, const std::vector<Clock::time_point> &due,
                const std::vector<Arrival> &arrived, const std::vector<Clock::time_point> &writes) {
    std::map<ColumnSequence, std::size_t> index;
    for (std::size_t k = 0; k < sequence.Count(); ++k)
        index.emplace(sequence.At(k).frame.EncodeAll(), k);
    Outcome outcome;
    outcome.arrivals = arrived.size();
    std::optional<std::size_t> latest;
    std::vector<bool> came(sequence.Count());
    for (const Arrival &arrival : arrived) {
        const auto found = index.find(arrival.frame.EncodeAll());
        if (found == index.end()) {
            outcome.inOrder = false;
            continue;
        }
        const std::size_t k = found->second;
        if (latest && k <= *latest)
            outcome.inOrder = false;
        latest = std::max(k, latest.value_or(0));
        // A frame that came again is timed by its first arrival.
        if (came[k])
            continue;
        came[k] = true;
        ++outcome.frames;
        outcome.firstByte.push_back(std::abs(Milliseconds(arrival.firstByte - due[k])));
        outcome.lastByte.push_back(std::abs(Milliseconds(arrival.lastByte - due[k])));
    }
    // An upload is 88 writes, one a byte; playback sends every frame once, in order.
    for (std::size_t k = 0; k < due.size() && kUploadBytes * k < writes.size(); ++k)
        outcome.uploadStart.push_back(std::abs(Milliseconds(writes[kUploadBytes * k] - due[k])));
    return outcome;
}

void WindowPlayback(benchmark::State &state, int durationMs) {
    for (auto _ : state) {
        const Sequence sequence = DistinctFrames(durationMs);
        ScratchFolder scratch;
        const std::string path = scratch / "frames.txt";
        WindowOnTerminal window;
        if (SaveSequence(path, sequence) != FileResult::Ok || !window.Connect()) {
            state.SkipWithError("no sequence file or no port on the pseudo-terminal");
            return;
        }
        window.dlg.LoadFile(QString::fromStdString(path));
        if (!window.dlg.CurrentSequence().SameFrames(sequence) || !window.modals.messages.empty()) {
            state.SkipWithError("the window did not load the frames");
            return;
        }

        // Play comes at any moment of the window's tick, after its first tick has laid it out, as
        // a user's click would, so that no fixed distance from the tick flatters the figures.
        std::random_device seed;
        std::uniform_int_distribution<int> phase(0, kTickMs - 1);
        RunEventsUntil([] { return false; }, std::chrono::milliseconds(kTickMs + phase(seed)));
        CountWritesTo(window.port.handle);
        const Clock::time_point played = Clock::now();
        window.dlg.OnPlay();
        std::vector<Clock::time_point> due;
        Clock::time_point end = played;
        for (std::size_t k = 0; k < sequence.Count(); ++k) {
            due.push_back(end);
            end += std::chrono::milliseconds(sequence.At(k).durationMs);
        }
        // Until every frame came, or well after playback ended without them.
        RunEventsUntil(
            [&] {
                return window.display->Received() >= kFrames ||
                       (!window.dlg.IsPlaying() && Clock::now() > end + 500ms);
            },
            std::chrono::duration_cast<std::chrono::milliseconds>(2 * (end - played)) + 2s);
        if (window.dlg.IsPlaying())
            window.dlg.OnPlay();

        const Outcome outcome =
            Compare(sequence, due, window.display->Arrived(), CountedWriteStarts());
        state.counters["frames_arrived"] = double(outcome.frames);
        state.counters["arrivals"] = double(outcome.arrivals);
        state.counters["in_order"] = outcome.inOrder;
        std::vector<double> starts = outcome.uploadStart;
        state.counters["goal_met"] = outcome.frames == kFrames && outcome.inOrder &&
                                     starts.size() == kFrames &&
                                     Quantile(starts, 0.99) <= kGoalP99Ms;
        Report(state, "upload_start_off", outcome.uploadStart);
        Report(state, "first_byte_off", outcome.firstByte);
        Report(state, "last_byte_off", outcome.lastByte);
    }
    state.counters["frames"] = kFrames;
    state.counters["frame_ms"] = durationMs;
    state.counters["goal_p99_ms"] = kGoalP99Ms;
}

} // namespace

BENCHMARK_CAPTURE(WindowPlayback, frames_of_20_ms, 20)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WindowPlayback, frames_of_40_ms, 40)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return RunWindowBenchmarks(argc, argv); }
