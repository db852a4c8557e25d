/*
 * Drives the main window's Open Port and Test commands against pseudo-terminals that play the
 * display, against a missing device path, and against the virtual display program. Each test
 * points a list entry at the device under test by setting ORVANE_COM4 or ORVANE_COM5 through
 * ScopedEnvironment. It then builds a WindowFixture and acts through the window's buttons and port
 * list. Message boxes are recorded by the fixture's modals instead of being shown. The Test button
 * and the lamp follow the port's state at a timer tick, so OnTimer is run by hand before they are
 * checked. Where the display must answer or drain during a window call, a second thread plays it.
 */
#include "core/pattern_file.h"
#include "link/port_names.h"
#include "tests/support/display_stream.h"
#include "tests/support/led_images.h"
#include "tests/support/pseudo_terminal.h"
#include "tests/support/scoped_environment.h"
#include "window_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>
#include <optional>
#include <thread>

namespace {
// Crops the 21-by-21 square at (575, 87) of a window grab, where the lamp is drawn. Its centre,
// (585, 97), is where the tooltip event is aimed.
QImage Lamp(const QImage &grab) { return grab.copy(575, 87, 21, 21); }

QPushButton *Button(WindowFixture &w, const char *name) {
    return w.dlg->findChild<QPushButton *>(name);
}
} // namespace

class PortCommandsTest : public QObject {
    Q_OBJECT

private slots:
    // Each time the list opens its entries say which device they open and whether it is there;
    // their texts stay.
    void portEntriesNameTheirDeviceAndWhetherItIsPresent() {
        // The pseudo-terminal is held in an optional so it can be destroyed partway through, which
        // makes its device vanish.
        std::optional<PseudoTerminal> display(std::in_place);
        const QString device = QString::fromStdString(display->Device());
        const ScopedEnvironment com4("ORVANE_COM4", device.toStdString());
        // COM5 points at a path that does not exist, to show the absent case.
        const ScopedEnvironment com5("ORVANE_COM5", "/nonexistent/ttyX");
        WindowFixture w;
        auto *list = w.dlg->findChild<QComboBox *>("portList");
        const auto tip = [list](int entry) {
            return list->itemData(entry, Qt::ToolTipRole).toString();
        };
        const auto bold = [list](int entry) {
            return list->itemData(entry, Qt::FontRole).value<QFont>().bold();
        };
        // Nothing is looked up before the list opens.
        QVERIFY(tip(3).isEmpty());
        w.dlg->show();
        list->showPopup();
        // Entry 3 is COM4 and entry 4 is COM5. A device that is present makes its entry bold.
        QCOMPARE(tip(3), device + QStringLiteral(": present now\nChosen by ORVANE_COM4."));
        QVERIFY(bold(3));
        QCOMPARE(tip(4),
                 QStringLiteral("/nonexistent/ttyX: not present now\nChosen by ORVANE_COM5."));
        QVERIFY(!bold(4));
        // Entry 0, with no variable set, names /dev/ttyS0 and tells which variable changes it.
        QVERIFY2(tip(0).startsWith(QStringLiteral("/dev/ttyS0: ")), qPrintable(tip(0)));
        QVERIFY(tip(0).endsWith(QStringLiteral("\nSet ORVANE_COM1 to open another device.")));
        QVERIFY(tip(20).isEmpty()); // the empty entry names no device
        // The entry texts must match PortListNames one for one after the lookup.
        const std::vector<std::string> names = PortListNames();
        QCOMPARE(list->count(), int(names.size()));
        for (int i = 0; i < list->count(); ++i)
            QCOMPARE(list->itemText(i).toStdString(), names[std::size_t(i)]);
        list->hidePopup();

        // A device that went away shows at the next opening.
        display.reset();
        list->showPopup();
        QCOMPARE(tip(3), device + QStringLiteral(": not present now\nChosen by ORVANE_COM4."));
        QVERIFY(!bold(3));
        list->hidePopup();
    }

    void openPortLightsTheLampOnTheNextTickAndTestSends() {
        PseudoTerminal display;
        const ScopedEnvironment com4("ORVANE_COM4", display.Device());
        WindowFixture w;
        w.dlg->OnTimer();
        // The display answers the probe's two SYN bytes.
        std::vector<std::uint8_t> probe;
        std::thread answer([&] {
            probe = display.ReadMaster(2);
            // The reply is 17 bytes: "VARNEL" 6, the bell byte 1, "8x5x7" 5, the NUL 1 and "tail"
            // 4. The status keeps only what comes before the NUL.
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
        // The tooltip shows the bell byte written out as \x07, between the > and the <.
        QVERIFY(QToolTip::text().contains(QStringLiteral(">Device detected : VARNEL\\x078x5x7<")));
        // Right after the open, the lamp still shows closed and Test is off; both change at the
        // next tick.
        QCOMPARE(Lamp(w.Grab()), LampAsShown(IDB_LAMP_CLOSED, w.Grab()));
        QVERIFY(!Button(w, "test")->isEnabled());

        w.dlg->OnTimer();
        QCOMPARE(Lamp(w.Grab()), LampAsShown(IDB_LAMP_OPEN, w.Grab()));
        QVERIFY(Button(w, "test")->isEnabled());

        // The display must then receive exactly 88 bytes, equal to the stream this frame encodes.
        w.frame.Toggle(0, 0, 0);
        w.frame.Toggle(1, 2, 0);
        w.frame.Toggle(7, 6, 4);
        Button(w, "test")->click();
        QCOMPARE(display.ReadMaster(88), ExpectedStream(w.frame));
        QVERIFY(w.modals.messages.empty());
    }

    void enterInThePortListOpensThePortAndKeepsTheWindow() {
        PseudoTerminal display;
        const ScopedEnvironment com4("ORVANE_COM4", display.Device());
        WindowFixture w;
        w.dlg->show();
        QVERIFY(QTest::qWaitForWindowActive(w.dlg.get()));
        // Reached with the keyboard, the list's field has its entry selected: one Enter opens it.
        Button(w, "openPort")->setFocus();
        // Shift+Tab from Open Port moves focus back into the list's field.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        auto *list = w.dlg->findChild<QComboBox *>("portList");
        QCOMPARE(QApplication::focusWidget(), list);
        QCOMPARE(list->lineEdit()->selectedText(), QStringLiteral("COM4"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Enter opens the port and the window stays visible.
        QCOMPARE(StateOf(w.port.handle), PortState::Open);
        QVERIFY(w.dlg->isVisible());
        // The port is closed by hand so it does not stay open past the test.
        ClosePort(w.port.handle);
    }

    void typedTextOpensWhatItNames_data() {
        QTest::addColumn<QString>("typed"); // "PTY" stands for the pseudo-terminal's path
        QTest::addColumn<int>("entry");     // the entry selected afterwards
        QTest::addColumn<QString>("failure");
        // Lower-case "com5" matches the COM5 entry, index 4, which ORVANE_COM5 points at the
        // pseudo-terminal.
        QTest::newRow("an entry in lower case") << "com5" << 4 << QString();
        QTest::newRow("a device path") << "PTY" << 3 << QString();
        QTest::newRow("a missing device path")
            << "/nonexistent/ttyX" << 3 << "ERROR , enable to open port /nonexistent/ttyX ";
        // A bare name that is neither an entry nor an existing path fails, and the box echoes the
        // name.
        QTest::newRow("neither") << "ttyUSB0" << 3 << "ERROR , enable to open port ttyUSB0 ";
    }
    void typedTextOpensWhatItNames() {
        QFETCH(QString, typed);
        QFETCH(int, entry);
        QFETCH(QString, failure);
        PseudoTerminal display;
        const ScopedEnvironment com5("ORVANE_COM5", display.Device());
        typed.replace(QStringLiteral("PTY"), QString::fromStdString(display.Device()));
        WindowFixture w;
        w.dlg->show();
        QVERIFY(QTest::qWaitForWindowActive(w.dlg.get()));
        auto *list = w.dlg->findChild<QComboBox *>("portList");
        list->setFocus();
        list->lineEdit()->clear();
        QTest::keyClicks(list->lineEdit(), typed);
        QTest::keyClick(list->lineEdit(), Qt::Key_Return);

        QCOMPARE(list->currentIndex(), entry);
        // The list keeps its 21 entries with the last one empty, so typed text is never added as
        // an entry.
        QCOMPARE(list->count(), 21);
        QCOMPARE(list->itemText(20), QString());
        if (failure.isEmpty()) {
            QVERIFY(w.modals.messages.empty());
            QCOMPARE(StateOf(w.port.handle), PortState::Open);
            // Two descriptors are open on the device: the pair's own slave end and the one the
            // window opened.
            QCOMPARE(DescriptorsOpenOn(display.Device()), 2);
            ClosePort(w.port.handle);
        } else {
            QCOMPARE(w.modals.messages.size(), size_t(1));
            QCOMPARE(w.modals.messages[0].text, failure);
            QVERIFY2(w.modals.messages[0].details.contains(typed),
                     qPrintable(w.modals.messages[0].details));
            QCOMPARE(StateOf(w.port.handle), PortState::Failed);
        }
    }

    void aVanishedDeviceClosesThePortAndSaysSo() {
        PseudoTerminal display;
        const ScopedEnvironment com4("ORVANE_COM4", display.Device());
        WindowFixture w;
        Button(w, "openPort")->click();
        w.dlg->OnTimer();
        QVERIFY(Button(w, "test")->isEnabled());

        // Closing the master takes the device away from under the open port.
        display.CloseMaster();
        // The lamp is red before the box opens, which may hold the ticks back.
        QImage lampWithBox;
        // whenShown runs as the box is shown, so the lamp grabbed there is the one behind the box.
        w.modals.whenShown = [&](const FakeModals::Shown &) { lampWithBox = Lamp(w.Grab()); };
        Button(w, "test")->click();
        QCOMPARE(lampWithBox, LampAsShown(IDB_LAMP_CLOSED, w.Grab()));
        QCOMPARE(w.modals.messages.size(), size_t(1));
        QCOMPARE(w.modals.messages[0].text, QStringLiteral("The device %1 went away.")
                                                .arg(QString::fromStdString(display.Device())));
        QCOMPARE(w.modals.messages[0].icon, MessageIcon::Warning);
        QCOMPARE(StateOf(w.port.handle), PortState::Failed);
        // The node goes with the master; only the pair's own slave still names it.
        QCOMPARE(DescriptorsOpenOn(display.Device() + " (deleted)"), 1);
        w.dlg->OnTimer();
        const QImage grab = w.Grab();
        QCOMPARE(Lamp(grab), LampAsShown(IDB_LAMP_CLOSED, grab));
        QVERIFY(!Button(w, "test")->isEnabled());
    }

    // The port's output is filled before Test so the upload cannot all be written. The reader
    // waits 350 ms, then drains up to 1 << 20 bytes for half a second.
    void aStalledDisplayIsToldHowManyBytesItDidNotTake() {
        PseudoTerminal display;
        const ScopedEnvironment com4("ORVANE_COM4", display.Device());
        WindowFixture w;
        Button(w, "openPort")->click();
        QCOMPARE(display.ReadMaster(2), (std::vector<std::uint8_t>{0x16, 0x16}));
        w.dlg->OnTimer();
        w.frame = Pattern();
        // The display reads nothing until the upload is under way, then everything.
        FillUntilBlocked(w.port.handle);
        std::vector<std::uint8_t> heard;
        std::thread reader([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(350));
            heard = display.ReadMaster(1 << 20, std::chrono::milliseconds(500));
        });
        Button(w, "test")->click();
        reader.join();
        // The filler is 0x55, which the stream never holds: its codes are even.
        const auto taken = std::count_if(heard.begin(), heard.end(),
                                         [](std::uint8_t byte) { return byte != 0x55; });
        // If fewer than 88 bytes were taken, the box counts the rest as 88 minus taken; for
        // example, 30 taken gives 58.
        QVERIFY(taken < 88);
        QCOMPARE(w.modals.messages.size(), size_t(1));
        QCOMPARE(w.modals.messages[0].text,
                 QStringLiteral("The display did not take %1 of the 88 bytes.").arg(88 - taken));
        // Unlike a device that went away, a stall leaves the port open.
        QCOMPARE(StateOf(w.port.handle), PortState::Open);
        ClosePort(w.port.handle);
    }

    void testIntoTheVirtualDisplayGivesBackTheFrame() {
        QTemporaryDir dir;
        const QString received = dir.filePath("received");
        QProcess display;
        // The display program is started with --once and --save. Its first output line is the
        // device path it serves, and the test later waits for it to exit with code 0.
        display.start(QStringLiteral(ORVANE_DISPLAY), {"--once", "--save", received});
        QVERIFY(display.waitForReadyRead(5000));
        const QByteArray device = display.readLine().trimmed();
        const ScopedEnvironment com4("ORVANE_COM4", device.toStdString());
        WindowFixture w;
        Button(w, "openPort")->click();
        QCOMPARE(w.port.detectionStatus, std::string("Device detected : ORVANE VIRTUAL DISPLAY"));
        w.dlg->OnTimer();
        // OnText takes its text from textAnswer in place of a prompt, before Test sends the frame.
        w.modals.textAnswer = QStringLiteral("Orvane!");
        w.dlg->OnText();
        Button(w, "test")->click();
        QVERIFY(display.waitForFinished(5000));
        QCOMPARE(display.exitCode(), 0);
        DotMatrixFrame back;
        // The file the display saved must load into a frame equal to the one the window sent.
        QVERIFY(LoadPattern(received.toStdString(), back) == FileResult::Ok);
        QCOMPARE(back, w.frame);
    }

    void failedOpenShowsTheWarningAndLeavesNoPortOpen_data() {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QByteArray>("device");
        QTest::addColumn<QString>("text");
        QTest::newRow("missing device")
            << 3 << QByteArray("/nonexistent/ttyX") << "ERROR , enable to open port COM4 ";
        // Entry 20 is the empty one, so the box names an empty port, leaving two spaces together.
        QTest::newRow("empty entry") << 20 << QByteArray() << "ERROR , enable to open port  ";
    }
    void failedOpenShowsTheWarningAndLeavesNoPortOpen() {
        QFETCH(int, entry);
        QFETCH(QByteArray, device);
        QFETCH(QString, text);
        PseudoTerminal display;
        const ScopedEnvironment com4("ORVANE_COM4", display.Device());
        WindowFixture w;
        Button(w, "openPort")->click(); // a first port opens, and must be closed by the next
        w.dlg->OnTimer();
        QVERIFY(Button(w, "test")->isEnabled());

        // COM4 is repointed after the first open succeeded. The second open must fail and still
        // close the first port.
        com4.Set(device.toStdString());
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
    }
};

QTEST_MAIN(PortCommandsTest)
#include "port_commands_test.moc"
