#pragma once

// What the benchmarks of the main window share: the window with its port open on a
// pseudo-terminal and a far end reading what it sends, the Qt event loop run until a condition
// holds, and a main that runs the benchmarks in an application.
#include "core/frame.h"
#include "far_end.h"
#include "link/serial_port.h"
#include "tests/support/fake_modals.h"
#include "tests/support/pseudo_terminal.h"
#include "ui/matrix_dlg.h"

#include <chrono>
#include <functional>
#include <memory>

// The main window over its own frame, port and modal windows. Its port is closed when it goes.
struct WindowOnTerminal {
    WindowOnTerminal() = default;
    ~WindowOnTerminal();
    WindowOnTerminal(const WindowOnTerminal &) = delete;
    WindowOnTerminal &operator=(const WindowOnTerminal &) = delete;

    // Open Port on the pseudo-terminal, as the window's command does it; then the probe is taken
    // off the line and the far end starts, so that it sees only what follows. False, with no far
    // end, when the port did not open.
    bool Connect();

    PseudoTerminal pty;
    DotMatrixFrame frame;
    SerialPort port;
    FakeModals modals;
    CMatrixDlg dlg{frame, port, modals};
    // Reads what the window sends, once Connect has opened the port.
    std::unique_ptr<FarEnd> display;
};

// Runs the Qt event loop, the window's own timers among them, until done() holds or limit has
// passed; done is asked every millisecond. Returns done().
bool RunEventsUntil(const std::function<bool()> &done, std::chrono::milliseconds limit);

// The body of main: the registered benchmarks, run in an application on the offscreen platform
// unless QT_QPA_PLATFORM names another.
int RunWindowBenchmarks(int argc, char **argv);
