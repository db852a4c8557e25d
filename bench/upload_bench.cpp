#include "link/display_protocol.h"
#include "tests/link/pseudo_terminal.h"
#include "tests/link/write_counter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include <poll.h>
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

// One TEST upload through a pseudo-terminal whose far end a reader thread keeps drained, as a
// display would. Reports the write calls each upload made and the bytes that arrived.
void UploadThroughPseudoTerminal(benchmark::State &state) {
    PseudoTerminal pty;
    SerialPort port;
    if (OpenPort(port.handle, pty.Device(), kDisplayBaud, false) != 0) {
        state.SkipWithError("the pseudo-terminal did not open as a port");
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
    long writes = 0;
    for (auto _ : state) {
        CountWritesTo(port.handle);
        UploadFrame(port, frame);
        writes += CountedWrites();
    }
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
    state.SetBytesProcessed(static_cast<std::int64_t>(arrived));
    if (writes != 88 * static_cast<long>(state.iterations()))
        state.SkipWithError("an upload did not make exactly 88 write calls");
}

} // namespace

BENCHMARK(UploadThroughPseudoTerminal)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
