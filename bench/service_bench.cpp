// orvaned as built, on a pseudo-terminal whose far end reads as orvane-display reads: when the
// clock's frames start against the wall clock's second (goal: 5 ms at the 99th percentile), how
// long a post takes to its frame's last byte at the display (goal: 15 ms at the 99th percentile),
// and the service's resident memory over 100,000 posts that replace and withdraw, so that the
// queue stays bounded (goal: flat, at most 1 MiB more).
#include "core/service_protocol.h"
#include "far_end.h"
#include "link/service_client.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/scratch_folder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using namespace std::chrono_literals;

constexpr int kClockSeconds = 20;
constexpr double kClockGoalP99Ms = 5;
constexpr int kPosts = 200;
constexpr double kPostGoalP99Ms = 15;
constexpr int kMemoryPosts = 100000;
constexpr double kMemoryGoalKib = 1024;

// The service with its log thrown away (a post is a line of it), and a client connected to it.
class ServiceOnTerminal {
public:
    ServiceOnTerminal() {
        const std::vector<std::string> args = {ORVANED_PATH, "--port", m_pty.Device(),
                                               "--socket",   Socket(), "--no-state"};
        std::vector<char *> argv;
        for (const std::string &arg : args)
            argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        for (const int fd : {0, 1, 2})
            posix_spawn_file_actions_addopen(&actions, fd, "/dev/null",
                                             fd == 0 ? O_RDONLY : O_WRONLY, 0);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        for (int tries = 0; m_pid > 0 && tries < 100; ++tries) {
            m_client = std::make_unique<ServiceConnection>();
            if (m_client->Open(Socket()).empty())
                break;
            m_client.reset();
            std::this_thread::sleep_for(50ms);
        }
        // After the probe, so that the far end sees only frames.
        m_display = std::make_unique<FarEnd>(m_pty.Master());
    }
    ~ServiceOnTerminal() {
        m_client.reset();
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool Ready() const { return m_client != nullptr; }
    // Sends a request and reads its reply; false when no "ok" came.
    bool Ask(const std::string &line) {
        std::string reply;
        return m_client->Exchange(line + "\n", reply).empty() && reply.starts_with("ok");
    }
    FarEnd &Display() { return *m_display; }
    // The service's resident memory now, in KiB.
    double ResidentKib() const {
        std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.starts_with("VmRSS:"))
                return std::stod(line.substr(6));
        return -1;
    }

private:
    std::string Socket() const { return m_folder / "orvaned.sock"; }

    ScratchFolder m_folder;
    PseudoTerminal m_pty;
    pid_t m_pid = -1;
    std::unique_ptr<ServiceConnection> m_client;
    std::unique_ptr<FarEnd> m_display;
};

// How far from the nearest second of the wall clock the steady time at lies.
double FromSecondMs(Clock::time_point at) {
    const auto wall =
        std::chrono::system_clock::now() +
        std::chrono::duration_cast<std::chrono::system_clock::duration>(at - Clock::now());
    const double ms = std::fmod(
        std::chrono::duration<double, std::milli>(wall.time_since_epoch()).count(), 1000.0);
    return ms > 500 ? ms - 1000 : ms;
}

void ClockFrameStartsAgainstTheSecond(benchmark::State &state) {
    for (auto _ : state) {
        ServiceOnTerminal service;
        // The idle frame of the start comes first.
        std::this_thread::sleep_for(300ms);
        const std::size_t idle = service.Display().Received();
        if (!service.Ready() || !service.Ask("post id=clock clock")) {
            state.SkipWithError("the service did not take the clock");
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(kClockSeconds) + 200ms);
        const std::vector<Arrival> arrived = service.Display().Arrived();
        // The clock's first frame went out at the post, not at a second.
        std::vector<double> offsets;
        double late = 0;
        for (std::size_t i = idle + 1; i < arrived.size(); ++i) {
            offsets.push_back(std::abs(FromSecondMs(arrived[i].firstByte)));
            late += FromSecondMs(arrived[i].firstByte) < 0;
        }
        if (offsets.size() + 1 < kClockSeconds) {
            state.SkipWithError("the clock did not show each second");
            return;
        }
        std::vector<double> sorted = offsets;
        state.counters["goal_met"] = Quantile(sorted, 0.99) <= kClockGoalP99Ms;
        state.counters["frames"] = static_cast<double>(offsets.size());
        state.counters["before_the_second"] = late;
        Report(state, "start_from_second", offsets);
    }
    state.counters["goal_p99_ms"] = kClockGoalP99Ms;
}

void PostToLastByte(benchmark::State &state) {
    for (auto _ : state) {
        ServiceOnTerminal service;
        if (!service.Ready()) {
            state.SkipWithError("the service did not start");
            return;
        }
        std::mt19937 random(1);
        std::uniform_int_distribution<int> pause(0, 20);
        std::vector<double> latencies;
        for (int n = 0; n < kPosts; ++n) {
            // From a service asleep, as a post from another program finds it.
            std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
            const std::size_t before = service.Display().Received();
            const Clock::time_point at = Clock::now();
            if (!service.Ask("post id=latency text P" + std::to_string(n))) {
                state.SkipWithError("a post was refused");
                return;
            }
            const std::vector<Arrival> arrived = service.Display().Await(before + 1);
            if (arrived.size() != before + 1) {
                state.SkipWithError("a post did not reach the display as one frame");
                return;
            }
            latencies.push_back(Milliseconds(arrived.back().lastByte - at));
        }
        std::vector<double> sorted = latencies;
        state.counters["goal_met"] = Quantile(sorted, 0.99) <= kPostGoalP99Ms;
        Report(state, "post_to_last_byte", latencies);
    }
    state.counters["posts"] = kPosts;
    state.counters["goal_p99_ms"] = kPostGoalP99Ms;
}

void MemoryOverPosts(benchmark::State &state) {
    // Each id comes back every 32 posts, and every third post withdraws another: the queue stays
    // within 32 messages, under the capacity.
    const auto churn = [](ServiceOnTerminal &service, int from, int to) {
        for (int n = from; n < to; ++n) {
            if (!service.Ask("post id=m" + std::to_string(n % 32) + " text " +
                             std::to_string(n % 100000)))
                return false;
            if (n % 3 == 0)
                service.Ask("withdraw m" + std::to_string((n + 16) % 32));
        }
        return true;
    };
    for (auto _ : state) {
        ServiceOnTerminal service;
        // A first round, so that what the service allocates once is counted before.
        if (!service.Ready() || !churn(service, 0, 1000)) {
            state.SkipWithError("the service did not take the posts");
            return;
        }
        const double before = service.ResidentKib();
        if (!churn(service, 1000, 1000 + kMemoryPosts)) {
            state.SkipWithError("a post was refused");
            return;
        }
        const double after = service.ResidentKib();
        state.counters["rss_before_kib"] = before;
        state.counters["rss_after_kib"] = after;
        state.counters["growth_kib"] = after - before;
        state.counters["goal_met"] = after - before <= kMemoryGoalKib;
    }
    state.counters["posts"] = kMemoryPosts;
    state.counters["goal_growth_kib"] = kMemoryGoalKib;
}

} // namespace

BENCHMARK(ClockFrameStartsAgainstTheSecond)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(PostToLastByte)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(MemoryOverPosts)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
