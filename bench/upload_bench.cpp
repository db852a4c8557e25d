#include "link/display_protocol.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/ser2net_server.h"
#include "tests/support/write_counter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <optional>
#include <thread>

#include <linux/tcp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

DotMatrixFrame Checkerboard() {
    DotMatrixFrame frame;
    for (int cell = 0; cell < kCells; ++cell)
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
                if ((row + column) % 2 == 0)
                    frame.Toggle(cell, row, column);
    return frame;
}

// The data segments the socket has sent so far, or nothing for a terminal.
std::optional<double> DataSegmentsOut(int fd) {
    tcp_info info{};
    socklen_t length = sizeof info;
    if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return std::nullopt;
    return info.tcpi_data_segs_out;
}

// TEST uploads through the port name into a pseudo-terminal whose far end a reader thread keeps
// drained, as a display would. Reports the write calls each upload made, the bytes that arrived
// and, on a network port, the TCP data segments each upload took.
void Uploads(benchmark::State &state, const std::string &name, const PseudoTerminal &pty) {
    SerialPort port;
    if (OpenPort(port.handle, name, kDisplayBaud, false) != 0) {
        state.SkipWithError("the port did not open");
        return;
    }
    std::atomic<bool> stop = false;
    std::atomic<long> arrived = 0;
    std::thread display([&] {
        char buffer[512];
        while (!stop) {
            pollfd watch{pty.Master(), POLLIN, 0};
            if (poll(&watch, 1, 20) > 0)
                if (const ssize_t n = read(pty.Master(), buffer, sizeof buffer); n > 0)
                    arrived += n;
        }
    });

    const DotMatrixFrame frame = Checkerboard();
    const std::optional<double> segmentsBefore = DataSegmentsOut(port.handle);
    long writes = 0;
    for (auto _ : state) {
        CountWritesTo(port.handle);
        UploadFrame(port, frame);
        writes += CountedWrites();
    }
    const std::optional<double> segmentsAfter = DataSegmentsOut(port.handle);
    // Let the last upload reach the far end before its bytes are counted.
    for (int tries = 0; tries < 100 && arrived < 88 * static_cast<long>(state.iterations());
         ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stop = true;
    display.join();
    ClosePort(port.handle);

    const double uploads = static_cast<double>(state.iterations());
    state.counters["writes_per_upload"] = static_cast<double>(writes) / uploads;
    state.counters["bytes_per_upload"] = static_cast<double>(arrived) / uploads;
    if (segmentsBefore && segmentsAfter)
        state.counters["segments_per_upload"] = (*segmentsAfter - *segmentsBefore) / uploads;
    state.SetBytesProcessed(static_cast<std::int64_t>(arrived));
    if (writes != 88 * static_cast<long>(state.iterations()))
        state.SkipWithError("an upload did not make exactly 88 write calls");
}

void UploadThroughPseudoTerminal(benchmark::State &state) {
    PseudoTerminal pty;
    Uploads(state, pty.Device(), pty);
}

// The same uploads through Debian's ser2net on 127.0.0.1 into the same kind of far end: raw
// (socket://) with rfc2217 = 0, telnet with RFC 2217 with rfc2217 = 1.
void UploadThroughSer2net(benchmark::State &state) {
    if (!Ser2net::Installed()) {
        state.SkipWithError(Ser2net::kMissing);
        return;
    }
    PseudoTerminal pty;
    Ser2net server(pty.Device());
    Uploads(state, state.range(0) != 0 ? server.Rfc2217Port() : server.SocketPort(), pty);
}

} // namespace

BENCHMARK(UploadThroughPseudoTerminal)->Unit(benchmark::kMicrosecond);
BENCHMARK(UploadThroughSer2net)->ArgName("rfc2217")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
