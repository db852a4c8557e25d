// Live through the window: a change in the field, made at any moment of the 100 ms tick, until the
// last byte of its frame has reached a far end that reads as orvane-display reads. The window runs
// with its real tick; the port is a pseudo-terminal. Goal: under one tick every time.
#include "core/frame.h"
#include "far_end.h"
#include "link/display_protocol.h"
#include "tests/support/fake_modals.h"
#include "tests/support/pseudo_terminal.h"
#include "ui/led_field.h"
#include "ui/matrix_dlg.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <random>

namespace {

constexpr int kChanges = 100;
constexpr double kTickMs = 100;

// Runs the window's events, its ticks among them, until done() or a second has passed.
template <typename Done> void RunEventsUntil(Done done) {
    const auto limit = Clock::now() + std::chrono::seconds(1);
    while (!done() && Clock::now() < limit) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void LiveChangeToLastByte(benchmark::State &state) {
    for (auto _ : state) {
        PseudoTerminal pty;
        DotMatrixFrame frame;
        SerialPort port;
        FakeModals modals;
        CMatrixDlg dlg(frame, port, modals);
        if (ConnectDevice(port, pty.Device()) != 0) {
            state.SkipWithError("the pseudo-terminal did not open as a port");
            return;
        }
        pty.ReadMaster(2); // the probe
        FarEnd display(pty.Master());
        dlg.OnLive(true);
        RunEventsUntil([&] { return display.Received() == 1; });

        std::mt19937 random(1);
        std::uniform_int_distribution<int> phase(0, 99);
        std::vector<double> latencies;
        int overTick = 0;
        for (int n = 0; n < kChanges; ++n) {
            const auto until = Clock::now() + std::chrono::milliseconds(phase(random));
            RunEventsUntil([&] { return Clock::now() >= until; });
            const QPoint dot = LedOrigin(n % kDots);
            dlg.OnLButtonDown({}, dot.x(), dot.y());
            const DotMatrixFrame changed = frame;
            const auto at = Clock::now();
            RunEventsUntil([&] { return display.Received() == std::size_t(n) + 2; });
            const auto received = display.Await(std::size_t(n) + 2);
            if (received.size() != std::size_t(n) + 2 || !(received.back().second == changed)) {
                state.SkipWithError("a change did not reach the display as one frame");
                return;
            }
            latencies.push_back(Milliseconds(received.back().first - at));
            overTick += latencies.back() >= kTickMs;
        }
        Disconnect(port);
        Report(state, "change_to_last_byte", latencies);
        state.counters["over_one_tick"] = overTick;
    }
    state.counters["changes"] = kChanges;
    state.counters["tick_ms"] = kTickMs;
}

} // namespace

BENCHMARK(LiveChangeToLastByte)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
