// The window attached to orvaned as built, through the port list's entry for it, over a
// pseudo-terminal whose far end the test plays.
#include "core/service_protocol.h"
#include "link/port_names.h"
#include "tests/support/child_process.h"
#include "tests/support/display_far_end.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/service_client.h"
#include "ui/matrix_app.h"
#include "ui/widgets/led_field.h"
#include "ui/widgets/port_list.h"
#include "window_fixture.h"

#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <csignal>

namespace {
CMatrixDlg *MainWindow() {
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *dlg = qobject_cast<CMatrixDlg *>(widget))
            return dlg;
    return nullptr;
}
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
        ScratchFolder folder;
        PseudoTerminal pty;
        DisplayFarEnd display(pty);
        const std::string socket = folder / "orvaned.sock";
        ChildProcess service(ORVANED_PATH,
                             {"--port", pty.Device(), "--socket", socket, "--no-state"});
        ServiceClient client(socket);
        QVERIFY(client.Valid());
        QCOMPARE(client.ReadLine(), ServiceGreeting());
        QCOMPARE(client.Request("post id=queued text QUEUED"), std::string("ok id=queued added"));
        QVERIFY(display.AwaitFrame(TextFrame("QUEUED")));
        const ScopedEnvironment variable("ORVANE_SERVICE", socket);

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
            list->setEditText(QStringLiteral("ORVANED"));
            dlg->findChild<QPushButton *>("openPort")->click();
            chosen = list->currentIndex() == entries - 1;
            status = QString::fromStdString(port.detectionStatus);
            dlg->OnTimer();
            testEnabled = dlg->findChild<QPushButton *>("test")->isEnabled();
            dlg->OnLive(true);
            const QPoint dot = LedOrigin(42);
            dlg->OnLButtonDown({}, dot.x(), dot.y());
            dlg->OnTimer();
            drawn = display.Next();
            dlg->findChild<QPushButton *>("exit")->click();
        });
        RunMainWindow(frame, port, modals);

        QCOMPARE(entries, int(PortListNames().size()) + 1);
        QCOMPARE(lastEntry, PortList::kServiceEntry);
        QVERIFY(chosen);
        QVERIFY(modals.messages.empty());
        QCOMPARE(status, QString::fromStdString(DisplaySession::kServiceAttached + socket));
        QVERIFY(testEnabled);
        DotMatrixFrame expected;
        expected.Toggle(1, 1, 2); // LED 42
        QCOMPARE(drawn, std::optional(expected));
        QCOMPARE(display.Next(), std::optional(TextFrame("QUEUED")));
        QCOMPARE(client.Request("list"), std::string("ok 1 queued,info,forever,showing"));
        service.Signal(SIGTERM);
        service.Finish();
    }
};

QTEST_MAIN(ServiceEntryTest)
#include "service_entry_test.moc"
