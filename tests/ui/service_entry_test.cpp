// The window attached to orvaned as built, through the port list's entry for it, over a
// pseudo-terminal whose far end the test plays.
#include "core/service_protocol.h"
#include "link/port_names.h"
#include "link/process_setup.h"
#include "tests/support/child_process.h"
#include "tests/support/display_far_end.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/scratch_settings.h"
#include "tests/support/service_client.h"
#include "ui/matrix_app.h"
#include "ui/widgets/led_field.h"
#include "ui/widgets/port_list.h"
#include "window_fixture.h"

#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

namespace {
CMatrixDlg *MainWindow() {
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *dlg = qobject_cast<CMatrixDlg *>(widget))
            return dlg;
    return nullptr;
}

// LED 42 lit, as a click on it draws it in a blank field.
DotMatrixFrame Drawn() {
    DotMatrixFrame frame;
    frame.Toggle(1, 1, 2);
    return frame;
}

// Open Port on the service's entry, Live on, a click on LED 42 and the tick that sends it.
void DrawThroughTheService(CMatrixDlg &dlg) {
    dlg.findChild<PortList *>("portList")->setEditText(QStringLiteral("ORVANED"));
    dlg.findChild<QPushButton *>("openPort")->click();
    dlg.OnTimer();
    dlg.OnLive(true);
    const QPoint dot = LedOrigin(42);
    dlg.OnLButtonDown({}, dot.x(), dot.y());
    dlg.OnTimer();
}

// orvaned on a pseudo-terminal the test plays, a message queued, and the window's variable
// naming its socket.
struct Service {
    ScratchFolder folder;
    PseudoTerminal pty;
    DisplayFarEnd display{pty};
    std::string socket = folder / "orvaned.sock";
    ChildProcess process{ORVANED_PATH, {"--port", pty.Device(), "--socket", socket, "--no-state"}};
    ServiceClient client{socket};
    ScopedEnvironment variable{"ORVANE_SERVICE", socket};

    ~Service() {
        process.Signal(SIGTERM);
        process.Finish();
    }
    bool QueueOne() {
        return client.Valid() && client.ReadLine() == ServiceGreeting() &&
               client.Request("post id=queued text QUEUED") == "ok id=queued added" &&
               display.AwaitFrame(TextFrame("QUEUED"));
    }
};
} // namespace

class ServiceEntryTest : public QObject {
    Q_OBJECT

private slots:
    // No socket, no entry: the list stays the ports alone.
    void withoutTheServiceTheListIsThePorts() {
        ScratchFolder folder;
        const ScopedEnvironment service("ORVANE_SERVICE", folder / "none.sock");
        WindowFixture w;
        QCOMPARE(w.dlg->findChild<PortList *>("portList")->count(), int(PortListNames().size()));
    }

    // Open Port on the entry attaches the window as it runs: Live drawing reaches the display
    // through the service, and EXIT gives the display back to the message queued before.
    void theWindowDrawsThroughTheServiceUntilExit() {
        Service service;
        QVERIFY(service.QueueOne());
        DotMatrixFrame frame;
        SerialPort port;
        FakeModals modals;
        modals.unsavedAnswer = UnsavedChoice::Discard;
        // Read inside the window's run, checked once it has ended.
        int entries = 0;
        QString lastEntry;
        bool chosen = false;
        QString status;
        bool testEnabled = false;
        std::optional<DotMatrixFrame> drawn;
        QTimer::singleShot(0, [&] {
            CMatrixDlg *dlg = MainWindow();
            auto *list = dlg->findChild<PortList *>("portList");
            entries = list->count();
            lastEntry = list->itemText(entries - 1);
            DrawThroughTheService(*dlg);
            chosen = list->currentIndex() == entries - 1;
            status = QString::fromStdString(port.detectionStatus);
            testEnabled = dlg->findChild<QPushButton *>("test")->isEnabled();
            drawn = service.display.Next();
            dlg->findChild<QPushButton *>("exit")->click();
        });
        // The text font is read from the settings at start: from none of the user's.
        const ScratchSettings settings;
        RunMainWindow(frame, port, modals);

        QCOMPARE(entries, int(PortListNames().size()) + 1);
        QCOMPARE(lastEntry, PortList::kServiceEntry);
        QVERIFY(chosen);
        QVERIFY(modals.messages.empty());
        QCOMPARE(status, QString::fromStdString(DisplaySession::kServiceAttached + service.socket));
        QVERIFY(testEnabled);
        QCOMPARE(drawn, std::optional(Drawn()));
        QCOMPARE(service.display.Next(), std::optional(TextFrame("QUEUED")));
        QCOMPARE(service.client.Request("list"), std::string("ok 1 queued,info,forever,showing"));
    }

    // A stop signal is a way out too: the window's child process ends by it, and the message
    // it drew is gone from the queue.
    void aStopSignalWithdrawsTheWindowsMessage() {
        Service service;
        QVERIFY(service.QueueOne());
        const pid_t child = ::fork();
        if (child == 0) {
            DotMatrixFrame frame;
            SerialPort port;
            FakeModals modals;
            QTimer::singleShot(0, [] {
                DrawThroughTheService(*MainWindow());
                ::raise(SIGTERM);
            });
            // The text font is read from the settings at start: from none of the user's.
            const ScratchSettings settings;
            RunMainWindow(frame, port, modals);
            EndByStopSignal();
            ::_exit(3);
        }
        QVERIFY(service.display.AwaitFrame(Drawn()));
        QCOMPARE(service.display.Next(), std::optional(TextFrame("QUEUED")));
        int status = -1;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), SIGTERM);
        QCOMPARE(service.client.Request("list"), std::string("ok 1 queued,info,forever,showing"));
    }
};

QTEST_MAIN(ServiceEntryTest)
#include "service_entry_test.moc"
