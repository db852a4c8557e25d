// Every way the window ends gives the port back. Each case runs the window in a child process:
// a stop signal leaves its mark on the process (the self-pipe stays readable), and the way the
// child ends is part of what is checked.
#include "core/frame.h"
#include "core/sequence_file.h"
#include "link/process_setup.h"
#include "link/serial_port.h"
#include "media/field_picture.h"
#include "tests/support/fake_modals.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_settings.h"
#include "ui/dialogs/qt_modals.h"
#include "ui/matrix_app.h"
#include "ui/matrix_dlg.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <csignal>

#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {
enum class Way { Exit, CloseBox, Signal, SignalOverMessageBox, SignalDuringLongExport };

// The real modal windows, but for the scale of an export, the largest, which makes a long GIF.
struct LargestScaleModals : QtModals {
    std::optional<PictureAnswer> AskPicture(QWidget *) override {
        return PictureAnswer{kMaxPictureScale};
    }
};

CMatrixDlg *MainWindow() {
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *dlg = qobject_cast<CMatrixDlg *>(widget))
            return dlg;
    return nullptr;
}

// In the child: opens the port, ends the window the given way, then ends as main does.
[[noreturn]] void RunChild(Way way, int signal) {
    DotMatrixFrame frame;
    SerialPort port;
    FakeModals fakeModals;
    LargestScaleModals realModals;
    Modals &modals =
        way == Way::SignalDuringLongExport ? static_cast<Modals &>(realModals) : fakeModals;
    QTimer::singleShot(0, [&] {
        CMatrixDlg *dlg = MainWindow();
        dlg->findChild<QPushButton *>("openPort")->click();
        if (StateOf(port.handle) != PortState::Open)
            ::_exit(3);
        switch (way) {
        case Way::Exit:
            dlg->findChild<QPushButton *>("exit")->click();
            break;
        case Way::CloseBox:
            dlg->close();
            break;
        case Way::Signal:
            ::raise(signal);
            break;
        case Way::SignalOverMessageBox: {
            QTimer::singleShot(50, [signal] { ::raise(signal); });
            QMessageBox box(QMessageBox::Information, "Orvane", "open over the window");
            box.exec();
            break;
        }
        case Way::SignalDuringLongExport: {
            // A GIF of the most frames at the largest scale takes most of a minute to make.
            const std::string path = "/tmp/orvane-window-exit-" + std::to_string(::getpid());
            if (SaveSequence(path, Sequence(std::vector<TimedFrame>(
                                       kMaxFrames, {DotMatrixFrame(), 100}))) != FileResult::Ok)
                ::_exit(5);
            dlg->LoadFile(QString::fromStdString(path));
            ::unlink(path.c_str());
            QTimer::singleShot(300, [signal] { ::raise(signal); });
            dlg->OnExportGif();
            break;
        }
        }
    });
    // The text font is read from the settings at start: from none of the user's.
    const ScratchSettings settings;
    RunMainWindow(frame, port, modals);
    EndByStopSignal();
    ::_exit(StateOf(port.handle) == PortState::Open ? 4 : 0);
}
} // namespace

class WindowExitTest : public QObject {
    Q_OBJECT

private slots:
    void everyWayOutGivesThePortBack_data() {
        QTest::addColumn<Way>("way");
        QTest::addColumn<int>("signal");
        QTest::newRow("EXIT") << Way::Exit << 0;
        QTest::newRow("close box") << Way::CloseBox << 0;
        QTest::newRow("SIGTERM") << Way::Signal << SIGTERM;
        QTest::newRow("SIGINT") << Way::Signal << SIGINT;
        QTest::newRow("SIGHUP") << Way::Signal << SIGHUP;
        QTest::newRow("SIGTERM over a message box") << Way::SignalOverMessageBox << SIGTERM;
        QTest::newRow("SIGTERM during a long export") << Way::SignalDuringLongExport << SIGTERM;
    }
    void everyWayOutGivesThePortBack() {
        QFETCH(Way, way);
        QFETCH(int, signal);
        PseudoTerminal display;
        termios found{};
        QCOMPARE(::tcgetattr(display.Slave(), &found), 0);
        const ScopedEnvironment com4("ORVANE_COM4", display.Device());
        const pid_t child = ::fork();
        if (child == 0)
            RunChild(way, signal);

        int status = -1;
        for (int waited = 0; waited < 200 && ::waitpid(child, &status, WNOHANG) == 0; ++waited)
            QTest::qSleep(50);
        if (!WIFEXITED(status) && !WIFSIGNALED(status)) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            QFAIL("the window did not end");
        }
        if (signal != 0) {
            QVERIFY(WIFSIGNALED(status));
            QCOMPARE(WTERMSIG(status), signal);
        } else {
            QVERIFY(WIFEXITED(status));
            QCOMPARE(WEXITSTATUS(status), 0);
        }
        int exclusive = -1;
        QCOMPARE(::ioctl(display.Slave(), TIOCGEXCL, &exclusive), 0);
        QCOMPARE(exclusive, 0);
        termios now{};
        QCOMPARE(::tcgetattr(display.Slave(), &now), 0);
        QCOMPARE(now.c_lflag, found.c_lflag);
        QCOMPARE(now.c_oflag, found.c_oflag);
        QCOMPARE(now.c_iflag, found.c_iflag);
    }
};

QTEST_MAIN(WindowExitTest)
#include "window_exit_test.moc"
