// A message published to the broker until the last byte of its frame has reached the display:
// Debian's mosquitto on 127.0.0.1, orvaned as built with --mqtt, a far end on a pseudo-terminal
// that reads as orvane-display reads. The publisher is a libmosquitto client of the benchmark's
// own, so that starting a program is not timed. Goal: 30 ms at the 99th percentile.
#include "far_end.h"
#include "tests/support/child_process.h"
#include "tests/support/mosquitto_broker.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/scratch_folder.h"

#include <benchmark/benchmark.h>

#include <mosquitto.h>
#include <mqtt_protocol.h>

#include <csignal>
#include <random>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr int kMessages = 300;
constexpr double kGoalP99Ms = 30;

// Waits until count frames came; false when they did not within the timeout.
bool AwaitFrames(FarEnd &display, std::size_t count, Clock::duration timeout) {
    const auto deadline = Clock::now() + timeout;
    while (display.Received() < count && Clock::now() < deadline)
        std::this_thread::sleep_for(200us);
    return display.Received() >= count;
}

void PublishToLastByte(benchmark::State &state) {
    if (!MosquittoBroker::Installed()) {
        state.SkipWithError(MosquittoBroker::kMissing);
        return;
    }
    for (auto _ : state) {
        MosquittoBroker broker;
        PseudoTerminal pty;
        FarEnd display(pty.Master());
        ScratchFolder folder;
        ChildProcess service(ORVANED_PATH,
                             {"--port", pty.Device(), "--socket", folder / "orvaned.sock",
                              "--no-state", "--mqtt", broker.Url(), "--name", "bench"});
        if (!broker.Await("orvane/bench/state", "online")) {
            state.SkipWithError("orvaned did not come online on the broker");
            return;
        }
        mosquitto_lib_init();
        mosquitto *publisher = mosquitto_new("orvane-bench", true, nullptr);
        mosquitto_int_option(publisher, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
        if (mosquitto_connect(publisher, "127.0.0.1", broker.Port(), 60) != MOSQ_ERR_SUCCESS ||
            mosquitto_loop_start(publisher) != MOSQ_ERR_SUCCESS) {
            state.SkipWithError("the publisher did not connect");
            return;
        }
        // The blank frame the service starts with.
        AwaitFrames(display, 1, 2s);
        const std::size_t start = display.Received();

        std::mt19937 random(1);
        std::uniform_int_distribution<int> pause(0, 20);
        std::vector<double> latencies;
        for (int n = 0; n < kMessages; ++n) {
            std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
            // One id, replaced each time, so that each shows at once; a number differs from the
            // last, so each is a frame of its own.
            const std::string payload =
                R"({"id":"b","for":60,"text":")" + std::to_string(10000 + n) + "\"}";
            const Clock::time_point at = Clock::now();
            mosquitto_publish(publisher, nullptr, "orvane/bench/message",
                              static_cast<int>(payload.size()), payload.data(), 1, false);
            const std::size_t expected = start + std::size_t(n) + 1;
            if (!AwaitFrames(display, expected, 2s)) {
                state.SkipWithError("a message did not reach the display as one frame");
                break;
            }
            latencies.push_back(Milliseconds(display.Arrived()[expected - 1].lastByte - at));
        }
        mosquitto_disconnect(publisher);
        mosquitto_loop_stop(publisher, false);
        mosquitto_destroy(publisher);
        mosquitto_lib_cleanup();
        service.Signal(SIGTERM);
        service.Finish();
        if (latencies.size() != std::size_t(kMessages))
            return;
        std::vector<double> sorted = latencies;
        state.counters["goal_met"] = Quantile(sorted, 0.99) <= kGoalP99Ms;
        Report(state, "publish_to_last_byte", latencies);
    }
    state.counters["messages"] = kMessages;
    state.counters["goal_p99_ms"] = kGoalP99Ms;
}

} // namespace

BENCHMARK(PublishToLastByte)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
