#include "../link/pseudo_terminal.h"
#include "core/pattern_file.h"
#include "ui/images.h"
#include "ui/resource.h"
#include "window_fixture.h"

#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>
#include <thread>

namespace {
QImage Lamp(const QImage &grab) { return grab.copy(575, 87, 21, 21); }

// The stream TEST must send for the frame: DLE STX, DC1 00, DC3 00, the 40 pairs column by
// column from the rightmost cell, DLE STX.
std::vector<std::uint8_t> ExpectedStream(const DotMatrixFrame &frame) {
    std::vector<std::uint8_t> stream = {0x10, 0x02, 0x11, 0x00, 0x13, 0x00};
    for (int column = 0; column < kColumns; ++column)
        for (int cell = kCells - 1; cell >= 0; --cell) {
            stream.push_back(0x12);
            stream.push_back(frame.EncodeColumn(cell, column));
        }
    stream.push_back(0x10);
    stream.push_back(0x02);
    return stream;
}

QPushButton *Button(WindowFixture &w, const char *name) {
    return w.dlg->findChild<QPushButton *>(name);
}
} // namespace

class PortCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void openPortLightsTheLampOnTheNextTickAndTestSends() {
        PseudoTerminal display;
        qputenv("ORVANE_COM4", QByteArray::fromStdString(display.Device()));
        WindowFixture w;
        w.dlg->OnTimer();
        // The display answers the probe's two SYN bytes.
        std::vector<std::uint8_t> probe;
        std::thread answer([&] {
            probe = display.ReadMaster(2);
            display.WriteMaster(std::string("VARNEL\a8x5x7\0tail", 17));
        });
        Button(w, "openPort")->click();
        answer.join();
        QCOMPARE(probe, (std::vector<std::uint8_t>{0x16, 0x16}));
        QCOMPARE(w.port.detectionStatus, std::string("Device detected : VARNEL\a8x5x7"));
        QVERIFY(w.modals.messages.empty());
        w.dlg->show();
        QHelpEvent overLamp(QEvent::ToolTip, QPoint(585, 97), w.dlg->mapToGlobal(QPoint(585, 97)));
        QApplication::sendEvent(w.dlg.get(), &overLamp);
        QVERIFY(QToolTip::text().contains(QStringLiteral(">Device detected : VARNEL\\x078x5x7<")));
        QCOMPARE(Lamp(w.Grab()), LampAsShown(IDB_LAMP_CLOSED, w.Grab()));
        QVERIFY(!Button(w, "test")->isEnabled());

        w.dlg->OnTimer();
        QCOMPARE(Lamp(w.Grab()), LampAsShown(IDB_LAMP_OPEN, w.Grab()));
        QVERIFY(Button(w, "test")->isEnabled());

        w.frame.Toggle(0, 0, 0);
        w.frame.Toggle(1, 2, 0);
        w.frame.Toggle(7, 6, 4);
        Button(w, "test")->click();
        QCOMPARE(display.ReadMaster(88), ExpectedStream(w.frame));
        qunsetenv("ORVANE_COM4");
    }

    void testIntoTheVirtualDisplayGivesBackTheFrame() {
        QTemporaryDir dir;
        const QString received = dir.filePath("received");
        QProcess display;
        display.start(QStringLiteral(ORVANE_DISPLAY), {"--once", "--save", received});
        QVERIFY(display.waitForReadyRead(5000));
        const QByteArray device = display.readLine().trimmed();
        qputenv("ORVANE_COM4", device);
        WindowFixture w;
        Button(w, "openPort")->click();
        QCOMPARE(w.port.detectionStatus, std::string("Device detected : ORVANE VIRTUAL DISPLAY"));
        w.dlg->OnTimer();
        w.modals.textAnswer = QStringLiteral("Orvane!");
        w.dlg->OnText();
        Button(w, "test")->click();
        QVERIFY(display.waitForFinished(5000));
        QCOMPARE(display.exitCode(), 0);
        DotMatrixFrame back;
        QVERIFY(LoadPattern(received.toStdString(), back) == WriteResult::Ok);
        QCOMPARE(back, w.frame);
        qunsetenv("ORVANE_COM4");
    }

    void failedOpenShowsTheWarningAndLeavesNoPortOpen_data() {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<QString>("text");
        QTest::newRow("missing device")
            << 3 << QByteArray("/nonexistent/ttyX") << "ERROR , enable to open port COM4 ";
        QTest::newRow("empty entry") << 20 << QByteArray() << "ERROR , enable to open port  ";
    }
    void failedOpenShowsTheWarningAndLeavesNoPortOpen() {
        QFETCH(int, entry);
        QFETCH(QByteArray, device);
        QFETCH(QString, text);
        PseudoTerminal display;
        qputenv("ORVANE_COM4", QByteArray::fromStdString(display.Device()));
        WindowFixture w;
        Button(w, "openPort")->click(); // a first port opens, and must be closed by the next
        w.dlg->OnTimer();
        QVERIFY(Button(w, "test")->isEnabled());

        qputenv("ORVANE_COM4", device);
        w.dlg->findChild<QComboBox *>("portList")->setCurrentIndex(entry);
        Button(w, "openPort")->click();
        QCOMPARE(w.modals.messages.size(), size_t(1));
        QCOMPARE(w.modals.messages[0].text, text);
        QCOMPARE(w.modals.messages[0].icon, MessageIcon::Warning);
        if (!device.isEmpty())
            QVERIFY(w.modals.messages[0].details.contains(QString::fromLatin1(device)));
        QCOMPARE(StateOf(w.port.handle), PortState::Failed);
        QCOMPARE(DescriptorsOpenOn(display.Device()), 1); // only the pair's own slave end
        w.dlg->OnTimer();
        QCOMPARE(Lamp(w.Grab()), LampAsShown(IDB_LAMP_CLOSED, w.Grab()));
        QVERIFY(!Button(w, "test")->isEnabled());
        qunsetenv("ORVANE_COM4");
    }
};

QTEST_MAIN(PortCommandsTest)
#include "port_commands_test.moc"
