#include "window_on_terminal.h"

#include "link/display_protocol.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

WindowOnTerminal::~WindowOnTerminal() { Disconnect(port); }

bool WindowOnTerminal::Connect() {
    if (ConnectDevice(port, pty.Device()) != 0)
        return false;
    pty.ReadMaster(2); // the probe
    display = std::make_unique<FarEnd>(pty.Master());
    return true;
}

bool RunEventsUntil(const std::function<bool()> &done, std::chrono::milliseconds limit) {
    if (done())
        return true;
    // A blocking loop, as the application runs, so that every timer fires when it is due rather
    // than when a polling loop next comes round.
    QEventLoop loop;
    QTimer look;
    look.setTimerType(Qt::PreciseTimer);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    look.start(1);
    QTimer::singleShot(limit, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

int RunWindowBenchmarks(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
