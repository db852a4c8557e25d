// Open Port and TEST in the window on ports through Debian's ser2net, its far end a
// pseudo-terminal that plays the display.
#include "link/display_protocol.h"
#include "tests/support/display_stream.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/ser2net_server.h"
#include "window_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <optional>
#include <thread>

namespace {

// Finds a push button in the window by its object name. Qt's findChild returns null when there is
// no such child, so each caller assumes the window has the button.
QPushButton *Button(WindowFixture &w, const char *name) {
    return w.dlg->findChild<QPushButton *>(name);
}

// Types the port's name into the list's field and presses Enter, which runs Open Port.
void OpenTyped(WindowFixture &w, const QString &name) {
    auto *list = w.dlg->findChild<QComboBox *>("portList");
    list->setFocus();
    // Clearing first keeps the typed name from being added to whatever entry the field already
    // shows.
    list->lineEdit()->clear();
    QTest::keyClicks(list->lineEdit(), name);
    QTest::keyClick(list->lineEdit(), Qt::Key_Return);
}

} // namespace

class NetworkPortCommandsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs the whole test once for each address scheme the ser2net server is set up to serve.
    void openPortAndTestReachTheDisplay_data() {
        QTest::addColumn<bool>("rfc2217");
        QTest::newRow("socket://") << false;
        QTest::newRow("rfc2217://") << true;
    }
    void openPortAndTestReachTheDisplay() {
        QFETCH(bool, rfc2217);
        // Without ser2net installed, the test is skipped rather than failed.
        if (!Ser2net::Installed())
            QSKIP(Ser2net::kMissing);
        PseudoTerminal display;
        // The server is held in an optional so that reset() can tear it down partway through while
        // the pseudo-terminal stays open.
        std::optional<Ser2net> server(std::in_place, display.Device());
        const QString name =
            QString::fromStdString(rfc2217 ? server->Rfc2217Port() : server->SocketPort());
        WindowFixture w;
        w.dlg->show();
        QVERIFY(QTest::qWaitForWindowActive(w.dlg.get()));
        std::vector<std::uint8_t> probe;
        // The display's reply must arrive while OpenTyped is still running, so the display is
        // played on a second thread. The thread waits up to ten seconds for the two probe bytes.
        std::thread answer([&] {
            probe = display.ReadMaster(2, std::chrono::seconds(10));
            display.WriteMaster(std::string("UNIT\xFF", 5));
        });
        OpenTyped(w, name);
        // Joining before the checks ensures the thread has finished writing probe.
        answer.join();
        QVERIFY(w.modals.messages.empty());
        QCOMPARE(probe, (std::vector<std::uint8_t>{kSyn, kSyn}));
        // The status carries the display's reply as received, after the fixed prefix.
        QCOMPARE(w.port.detectionStatus, std::string("Device detected : UNIT\xFF"));
        // The Test button follows the port's state at a timer tick, so one tick is run by hand
        // before the button is checked.
        w.dlg->OnTimer();
        QVERIFY(Button(w, "test")->isEnabled());

        // The display end must then receive exactly the stream this frame encodes, kUploadBytes
        // bytes long.
        w.frame = Pattern();
        Button(w, "test")->click();
        QCOMPARE(display.ReadMaster(kUploadBytes), ExpectedStream(w.frame));
        QVERIFY(w.modals.messages.empty());

        // The server going away is a device that went away, at the first TEST after it.
        server.reset();
        Button(w, "test")->click();
        QCOMPARE(w.modals.messages.size(), size_t(1));
        // The box names the address exactly as it was typed.
        QCOMPARE(w.modals.messages[0].text, QStringLiteral("The device %1 went away.").arg(name));
        QCOMPARE(StateOf(w.port.handle), PortState::Failed);
        w.dlg->OnTimer();
        QVERIFY(!Button(w, "test")->isEnabled());
    }

    // An environment variable points a list entry at a network address. Nothing listens on the
    // free TCP port, so opening that entry must fail.
    void aListEntryMayNameANetworkPort() {
        const QByteArray name = "rfc2217://127.0.0.1:" + QByteArray::number(FreeTcpPort());
        const ScopedEnvironment com4("ORVANE_COM4", name.toStdString());
        WindowFixture w;
        auto *list = w.dlg->findChild<QComboBox *>("portList");
        w.dlg->show();
        list->showPopup();
        // Entry 3 is the one ORVANE_COM4 controls. Its tooltip calls the address a network port
        // instead of saying whether a device is present.
        QCOMPARE(list->itemData(3, Qt::ToolTipRole).toString(),
                 QString::fromLatin1(name + ": a network port\nChosen by ORVANE_COM4."));
        list->hidePopup();
        // Open Port on the entry opens the network port it names.
        Button(w, "openPort")->click();
        QCOMPARE(w.modals.messages.size(), size_t(1));
        // The box names the entry, COM4, while the address appears only at the head of the
        // details.
        QCOMPARE(w.modals.messages[0].text, QStringLiteral("ERROR , enable to open port COM4 "));
        QVERIFY(w.modals.messages[0].details.startsWith(QStringLiteral("Address: ") + name));
    }

    // Typing an address whose port has no listener must fail, leave the port Failed, and put the
    // system's reason in the details.
    void anAddressThatDoesNotOpenSaysWhy() {
        const QString name = QStringLiteral("rfc2217://127.0.0.1:%1").arg(FreeTcpPort());
        WindowFixture w;
        w.dlg->show();
        QVERIFY(QTest::qWaitForWindowActive(w.dlg.get()));
        OpenTyped(w, name);
        QCOMPARE(w.modals.messages.size(), size_t(1));
        QCOMPARE(w.modals.messages[0].text,
                 QStringLiteral("ERROR , enable to open port %1 ").arg(name));
        QCOMPARE(w.modals.messages[0].icon, MessageIcon::Warning);
        const QString details = w.modals.messages[0].details;
        // QVERIFY2 prints the actual details when they do not start as expected.
        QVERIFY2(details.startsWith(
                     QStringLiteral("Address: %1\nReason: Connection refused\n").arg(name)),
                 qPrintable(details));
        QCOMPARE(StateOf(w.port.handle), PortState::Failed);
    }
};

QTEST_MAIN(NetworkPortCommandsTest)
#include "network_port_commands_test.moc"
