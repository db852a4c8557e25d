// Live through the window: a change in the field, made at a random moment of the 100 ms tick,
// until the last byte of its frame has reached a far end that reads as orvane-display reads. The
// window runs with its real timers; the port is a pseudo-terminal. Goal: 15 ms at the 99th
// percentile.
#include "ui/widgets/led_field.h"
#include "window_on_terminal.h"

#include <benchmark/benchmark.h>

#include <QTimer>
#include <random>

namespace {

using namespace std::chrono_literals;

constexpr int kChanges = 200;
constexpr int kTickMs = 100;
constexpr double kGoalP99Ms = 15;

void LiveChangeToLastByte(benchmark::State &state) {
    for (auto _ : state) {
        WindowOnTerminal window;
        if (!window.Connect()) {
            state.SkipWithError("the pseudo-terminal did not open as a port");
            return;
        }
        window.dlg.OnLive(true);
        // Live first sends the field as it stands.
        RunEventsUntil([&] { return window.display->Received() == 1; }, 1s);

        std::mt19937 random(1);
        std::uniform_int_distribution<int> phase(0, kTickMs - 1);
        std::vector<double> latencies;
        int overTick = 0;
        for (int n = 0; n < kChanges; ++n) {
            // The click comes as an event of the window's loop, as a user's would.
            bool made = false;
            Clock::time_point at;
            DotMatrixFrame changed;
            QTimer::singleShot(phase(random), Qt::PreciseTimer, &window.dlg, [&, n] {
                const QPoint dot = LedOrigin(n % kDots);
                at = Clock::now();
                window.dlg.OnLButtonDown({}, dot.x(), dot.y());
                changed = window.frame;
                made = true;
            });
            const std::size_t expected = std::size_t(n) + 2;
            RunEventsUntil([&] { return made && window.display->Received() >= expected; },
                           std::chrono::milliseconds(kTickMs) + 1s);
            const auto received = window.display->Arrived();
            if (!made || received.size() != expected || !(received.back().frame == changed)) {
                state.SkipWithError("a change did not reach the display as one frame");
                return;
            }
            latencies.push_back(Milliseconds(received.back().lastByte - at));
            overTick += latencies.back() >= kTickMs;
        }
        std::vector<double> sorted = latencies;
        state.counters["goal_met"] = Quantile(sorted, 0.99) <= kGoalP99Ms;
        Report(state, "change_to_last_byte", latencies);
        state.counters["over_one_tick"] = overTick;
    }
    state.counters["changes"] = kChanges;
    state.counters["goal_p99_ms"] = kGoalP99Ms;
    state.counters["tick_ms"] = kTickMs;
}

} // namespace

BENCHMARK(LiveChangeToLastByte)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return RunWindowBenchmarks(argc, argv); }
