#include "link/process_setup.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

int g_stopPipe[2] = {-1, -1};
volatile std::sig_atomic_t g_stopSignal = 0;
int g_reloadPipe[2] = {-1, -1};

void OnStopSignal(int signal) {
    const int saved = errno;
    if (g_stopSignal == 0)
        g_stopSignal = signal;
    // The pipe is non-blocking: once it holds a byte, further ones may be dropped.
    [[maybe_unused]] const ssize_t written = ::write(g_stopPipe[1], "", 1);
    errno = saved;
}

void OnReloadSignal(int) {
    const int saved = errno;
    [[maybe_unused]] const ssize_t written = ::write(g_reloadPipe[1], "", 1);
    errno = saved;
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

} // namespace

void PrepareProcess() {
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF)
            // The lowest free descriptor is fd itself, since those below it are open.
            ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

void CatchStopSignals() {
    if (g_stopPipe[0] >= 0 || ::pipe2(g_stopPipe, O_NONBLOCK | O_CLOEXEC) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : kStopSignals)
        if (signal != SIGHUP || g_reloadPipe[0] < 0)
            ::sigaction(signal, &action, nullptr);
}

void CatchReloadSignal() {
    if (g_reloadPipe[0] >= 0 || ::pipe2(g_reloadPipe, O_NONBLOCK | O_CLOEXEC) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = OnReloadSignal;
    sigemptyset(&action.sa_mask);
    // Restarted: a reload must not cut a read or a write short, as a stop does.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGHUP, &action, nullptr);
}

int ReloadDescriptor() { return g_reloadPipe[0]; }

bool TakeReloadRequest() {
    bool any = false;
    char bytes[64];
    while (::read(g_reloadPipe[0], bytes, sizeof bytes) > 0)
        any = true;
    return any;
}

int StopDescriptor() { return g_stopPipe[0]; }

int StopSignal() { return g_stopSignal; }

bool SleepUnlessStopped(std::chrono::steady_clock::time_point deadline) {
    while (StopSignal() == 0) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return true;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        const timespec wait{static_cast<time_t>(seconds.count()),
                            static_cast<long>((left - seconds) / std::chrono::nanoseconds(1))};
        // The self-pipe makes the poll return when a signal comes; an interrupted or early
        // return just goes round again.
        pollfd watch{StopDescriptor(), POLLIN, 0};
        ::ppoll(&watch, 1, &wait, nullptr);
    }
    return false;
}

void EndByStopSignal() {
    if (g_stopSignal != 0)
        EndBySignal(g_stopSignal);
}

void EndBySignal(int signal) {
    std::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}
