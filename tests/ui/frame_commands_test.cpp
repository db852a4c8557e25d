/*
 * Tests the window's frame commands through a WindowFixture: inserting, copying, deleting, moving
 * and going between frames by key or by the Frames window's buttons, the Frames window's list,
 * duration and Loop controls, saving and loading whole sequences, playback, and sending frames to
 * a display. Most tests start from ThreeFrames, which leaves frames A, B and C with B current.
 * Playback tests install a TestClock through SetClock before Play, and calls to OnTimer stand in
 * for the window's ticks. DisplayFixture connects the port to a pseudo-terminal and reads off the
 * probe first, so that each Upload reads exactly one frame sent.
 */
#include "core/sequence_file.h"
#include "core/transforms.h"
#include "link/display_protocol.h"
#include "tests/support/display_stream.h"
#include "tests/support/pseudo_terminal.h"
#include "ui/dialogs/frames_window.h"
#include "window_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The three pictures the tests tell apart; operationsAreOneUndoStepEach names them A, B and C,
// with '.' for a blank frame.
const DotMatrixFrame kA = Pattern();
const DotMatrixFrame kB = Lettered("B");
const DotMatrixFrame kC = Lettered("CC");

// Draws A, B and C into three frames through the window and makes B current.
void ThreeFrames(WindowFixture &w) {
    // w.frame is the current frame's picture, so each assignment draws into whichever frame is
    // current; InsertBlank adds a blank after it and moves there for the next letter, and
    // GoPrevious leaves A B C with B current.
    w.frame = kA;
    w.dlg->OnFrameOperation(FrameOperation::InsertBlank);
    w.frame = kB;
    w.dlg->OnFrameOperation(FrameOperation::InsertBlank);
    w.frame = kC;
    w.dlg->OnFrameOperation(FrameOperation::GoPrevious);
}

// Only the pictures, in order: durations and the current index are checked apart.
std::vector<DotMatrixFrame> Frames(WindowFixture &w) {
    std::vector<DotMatrixFrame> frames;
    const Sequence &sequence = w.dlg->CurrentSequence();
    for (std::size_t i = 0; i < sequence.Count(); ++i)
        frames.push_back(sequence.At(i).frame);
    return frames;
}

// The answer is set before OnSave asks for it; a save leaves the window not dirty, which the undo
// tests take as their starting point.
void SaveTo(WindowFixture &w, const QString &path) {
    w.modals.saveAnswer = path;
    w.dlg->OnSave();
}

QByteArray Contents(const QString &path) {
    QFile file(path);
    // An empty array when the file cannot be opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The bytes go in as given, so the test's own newlines make the file's lines.
    file.write(bytes);
}

template <typename T> T *Control(WindowFixture &w, const char *name) {
    // Looked up by object name among the Frames window's children; null when no child has it, so
    // each button name in the test data must match one.
    return w.dlg->Frames()->findChild<T *>(name);
}

// The picture the Frames window's list shows for frame row.
QImage ItemPicture(const QListWidget *list, int row) {
    // The icon's pixmap at the list's icon size, brought to one pixel format before it is compared
    // with FramePicture.
    return list->item(row)
        ->icon()
        .pixmap(list->iconSize())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// A clock the test moves by hand.
struct TestClock {
    // Starts at the clock's epoch and moves only by Advance, so each tick's time is exact.
    PlaybackSchedule::Clock::time_point now{};
    void Advance(int ms) { now += std::chrono::milliseconds(ms); }
};

// A window over a pseudo-terminal display, its port open and the probe's bytes read.
struct DisplayFixture {
    PseudoTerminal display;
    WindowFixture w;
    DisplayFixture() {
        // A zero result is a connected port.
        QVERIFY(ConnectDevice(w.port, display.Device()) == 0);
        // The two bytes of the probe are read off, so that Upload starts at the first frame sent.
        display.ReadMaster(2);
    }
    ~DisplayFixture() { Disconnect(w.port); }
    // The bytes of the next upload.
    std::vector<std::uint8_t> Upload() const {
        // Waits up to 300 ms for a whole upload of kUploadBytes.
        return display.ReadMaster(kUploadBytes, std::chrono::milliseconds(300));
    }
};
} // namespace

class FrameCommandsTest : public QObject {
    Q_OBJECT

private slots:
    // Each row is one operation, by key and by the Frames window's button, on A B C with B
    // current: an insert or a copy goes after B and becomes current, a deleted frame's place goes
    // to the one after it, and a moved frame stays current; going between frames leaves the window
    // not dirty.
    void operationsAreOneUndoStepEach_data() {
        QTest::addColumn<QKeyCombination>("keys");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("frames"); // the frames afterwards, '.' for a blank one
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("dirty");
        QTest::newRow("insert") << QKeyCombination(Qt::Key_Insert) << "insertFrame"
                                << "AB.C" << 2 << true;
        QTest::newRow("duplicate") << (Qt::CTRL | Qt::Key_D) << "duplicateFrame"
                                   << "ABBC" << 2 << true;
        QTest::newRow("delete") << (Qt::CTRL | Qt::Key_Delete) << "deleteFrame"
                                << "AC" << 1 << true;
        QTest::newRow("move earlier") << (Qt::CTRL | Qt::Key_PageUp) << "moveEarlier"
                                      << "BAC" << 0 << true;
        QTest::newRow("move later") << (Qt::CTRL | Qt::Key_PageDown) << "moveLater"
                                    << "ACB" << 2 << true;
        QTest::newRow("first") << QKeyCombination(Qt::Key_Home) << "firstFrame"
                               << "ABC" << 0 << false;
        QTest::newRow("previous") << QKeyCombination(Qt::Key_PageUp) << "previousFrame"
                                  << "ABC" << 0 << false;
        QTest::newRow("next") << QKeyCombination(Qt::Key_PageDown) << "nextFrame"
                              << "ABC" << 2 << false;
        QTest::newRow("last") << QKeyCombination(Qt::Key_End) << "lastFrame"
                              << "ABC" << 2 << false;
    }
    void operationsAreOneUndoStepEach() {
        QFETCH(QKeyCombination, keys);
        QFETCH(QString, button);
        QFETCH(QString, frames);
        QFETCH(int, current);
        QFETCH(bool, dirty);
        QTemporaryDir dir;
        const std::map<QChar, DotMatrixFrame> named{
            {'A', kA}, {'B', kB}, {'C', kC}, {'.', DotMatrixFrame{}}};
        std::vector<DotMatrixFrame> expected;
        for (const QChar name : frames)
            expected.push_back(named.at(name));
        // The same operation runs by key in one window and by button in a fresh one, each from the
        // saved three frames.
        for (const bool fromFramesWindow : {false, true}) {
            WindowFixture w;
            // The window must be shown and active for the key click to reach its shortcut.
            w.dlg->show();
            QVERIFY(QTest::qWaitForWindowActive(w.dlg.get()));
            ThreeFrames(w);
            SaveTo(w, dir.filePath("three"));
            QVERIFY(!w.dlg->IsDirty());
            if (fromFramesWindow) {
                w.dlg->OnFrames();
                Control<QPushButton>(w, qPrintable(button))->click();
            } else {
                QTest::keyClick(w.dlg.get(), keys.key(), keys.keyboardModifiers());
            }
            QCOMPARE(Frames(w), expected);
            QCOMPARE(int(w.dlg->CurrentSequence().Current()), current);
            QCOMPARE(w.frame, expected[current]);
            QCOMPARE(w.dlg->IsDirty(), dirty);

            // One undo restores the three frames with B current, even after only going between
            // frames, and brings back the saved, not dirty state.
            w.dlg->OnUndo();
            QCOMPARE(Frames(w), (std::vector<DotMatrixFrame>{kA, kB, kC}));
            QCOMPARE(w.frame, kB);
            QVERIFY(!w.dlg->IsDirty());
        }
    }

    void operationsThatCannotApplyChangeNothing() {
        WindowFixture w;
        w.modals.textAnswer = QStringLiteral("B");
        w.dlg->OnText();
        // With one frame there is nothing to delete, move past or go to.
        for (const FrameOperation operation :
             {FrameOperation::Delete, FrameOperation::MoveEarlier, FrameOperation::MoveLater,
              FrameOperation::GoPrevious, FrameOperation::GoNext})
            w.dlg->OnFrameOperation(operation);
        QCOMPARE(Frames(w), std::vector<DotMatrixFrame>{kB});
        w.dlg->OnUndo(); // none of them was a step: this undoes the text
        // The window starts with one blank frame.
        QCOMPARE(w.frame, DotMatrixFrame{});
    }

    void framesWindowShowsEveryFrameAndTakesClicks() {
        WindowFixture w;
        ThreeFrames(w);
        w.dlg->OnFrames();
        QVERIFY(w.dlg->Frames()->isVisible());
        auto *list = Control<QListWidget>(w, "frames");
        // Rows are numbered from 1 and show the frame's duration; B, current after ThreeFrames, is
        // row 1 of the list.
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->currentRow(), 1);
        QCOMPARE(list->item(2)->text(), QStringLiteral("3\n200 ms"));
        QCOMPARE(ItemPicture(list, 0), FramePicture(kA));

        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(0)).center());
        QCOMPARE(w.dlg->CurrentSequence().Current(), std::size_t(0));
        QCOMPARE(w.frame, kA);

        // The duration and Loop reach the sequence; the pictures follow on the next tick.
        auto *duration = Control<QSpinBox>(w, "duration");
        // The spin box changes the current frame's duration at once, not on the next tick.
        duration->setValue(500);
        QCOMPARE(w.dlg->CurrentSequence().CurrentDuration(), 500);
        QVERIFY(w.dlg->IsDirty());
        Control<QCheckBox>(w, "loop")->click();
        QVERIFY(w.dlg->CurrentSequence().Loop());
        // This draws C into the current frame A; only the tick after it brings the list's picture
        // up to date.
        w.frame = kC;
        w.dlg->OnTimer();
        QCOMPARE(list->item(0)->text(), QStringLiteral("1\n500 ms"));
        QCOMPARE(ItemPicture(list, 0), FramePicture(kC));

        // An undo shows in the window as well.
        w.dlg->OnUndo();
        w.dlg->OnUndo();
        w.dlg->OnTimer();
        QVERIFY(!Control<QCheckBox>(w, "loop")->isChecked());
        QCOMPARE(duration->value(), 200);

        // A duration being typed survives the ticks until it is entered.
        duration->selectAll();
        QTest::keyClicks(duration, "750");
        w.dlg->OnTimer();
        QTest::keyClick(duration, Qt::Key_Return);
        QCOMPARE(w.dlg->CurrentSequence().CurrentDuration(), 750);

        // The frames after a deleted one move up, with their numbers.
        w.dlg->OnFrameOperation(FrameOperation::Delete);
        w.dlg->OnTimer();
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(1)->text(), QStringLiteral("2\n200 ms"));
        QCOMPARE(ItemPicture(list, 1), FramePicture(kC));
    }

    // Escape runs SAVE and Enter EXIT in the main window only: in the Frames window they belong
    // to its own controls.
    void escapeAndEnterInTheFramesWindowStayThere() {
        WindowFixture w;
        w.dlg->show();
        ThreeFrames(w);
        w.dlg->OnFrames();
        // Escape, Return and Enter are pressed on the list and on the duration box.
        for (QWidget *control : {static_cast<QWidget *>(Control<QListWidget>(w, "frames")),
                                 static_cast<QWidget *>(Control<QSpinBox>(w, "duration"))})
            for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
                QTest::keyClick(control, key);
        // Neither a save nor the unsaved-changes question was asked, and both windows are still
        // open.
        QCOMPARE(w.modals.saveAsked, 0);
        QCOMPARE(w.modals.unsavedAsked, 0);
        QVERIFY(w.dlg->isVisible());
        QVERIFY(w.dlg->Frames()->isVisible());
    }

    void sequenceSavesAndLoadsWhole() {
        QTemporaryDir dir;
        const QString path = dir.filePath("three");
        WindowFixture w;
        ThreeFrames(w);
        // B gets 1500 ms, so the file carries a duration other than the default.
        w.dlg->OnDuration(1500);
        SaveTo(w, path);
        const Sequence saved = w.dlg->CurrentSequence();
        // The file holds exactly what FormatSequence gives for the sequence.
        QCOMPARE(Contents(path), QByteArray::fromStdString(FormatSequence(saved)));

        WindowFixture fresh;
        fresh.frame = kC; // replaced, not merged: the file has more than one line
        // The fresh window's frame was changed, so the load asks about unsaved work, answered with
        // Discard.
        fresh.modals.unsavedAnswer = UnsavedChoice::Discard;
        fresh.modals.openAnswer = path;
        fresh.dlg->OnLoad();
        QVERIFY(fresh.modals.messages.empty());
        QVERIFY(fresh.dlg->CurrentSequence().SameFrames(saved));
        // The loaded sequence starts at its first frame, though B was current when it was saved.
        QCOMPARE(fresh.frame, kA);
        QVERIFY(!fresh.dlg->IsDirty());
        // The load is one undo step back to the single C frame.
        fresh.dlg->OnUndo();
        QCOMPARE(Frames(fresh), std::vector<DotMatrixFrame>{kC});
    }

    void aBadLaterLineLoadsTheFramesBeforeIt() {
        QTemporaryDir dir;
        const QString path = dir.filePath("bad");
        const QByteArray a = QByteArray::fromStdString(FormatPattern(kA));
        const QByteArray b = QByteArray::fromStdString(FormatPattern(kB));
        // Four lines: A, B with 300 ms, a line whose second value is not hex, and A again; the
        // last A is not loaded, since reading stops at the bad line.
        WriteFile(path, a + "\n" + b + " 300ms\n" + "0x80,0xZZ\n" + a + "\n");
        WindowFixture w;
        w.modals.openAnswer = path;
        w.dlg->OnLoad();
        QCOMPARE(Frames(w), (std::vector<DotMatrixFrame>{kA, kB}));
        QCOMPARE(w.dlg->CurrentSequence().At(1).durationMs, 300);
        QCOMPARE(w.modals.messages.size(), std::size_t(1));
        QVERIFY(w.modals.messages[0].text.startsWith(QStringLiteral("Line 3 was not read: ")));
        QVERIFY(w.modals.messages[0].details.contains(path));
        QCOMPARE(w.modals.messages[0].icon, MessageIcon::Warning);
    }

    void playShowsTheFramesAtTheirDurations() {
        TestClock clock;
        WindowFixture w;
        w.dlg->SetClock([&clock] { return clock.now; });
        ThreeFrames(w);
        w.dlg->OnFrameOperation(FrameOperation::GoFirst);
        // A lasts 100 ms, B 300 ms and C keeps 200 ms, so B is due at 100, C at 400, and playback
        // ends at 600.
        w.dlg->OnDuration(100);
        w.dlg->OnFrameOperation(FrameOperation::GoNext);
        w.dlg->OnDuration(300);
        w.dlg->OnFrameOperation(FrameOperation::GoFirst);
        w.dlg->OnPlay();
        // The time of each tick after the start, and the frame it shows.
        const std::pair<int, DotMatrixFrame> ticks[] = {
            {50, kA}, {100, kB}, {399, kB}, {400, kC}, {599, kC}};
        int at = 0;
        for (const auto &[time, frame] : ticks) {
            clock.Advance(time - at);
            at = time;
            w.dlg->OnTimer();
            QCOMPARE(w.frame, frame);
            QVERIFY(w.dlg->IsPlaying());
        }
        // At 600 ms C's time is over: without Loop playback stops and C stays shown.
        clock.Advance(1);
        w.dlg->OnTimer();
        QVERIFY(!w.dlg->IsPlaying());
        QCOMPARE(w.frame, kC);

        // Play again at the last frame plays the sequence from the first.
        w.dlg->OnPlay();
        QCOMPARE(w.frame, kA);
        QCOMPARE(w.dlg->CurrentSequence().Current(), std::size_t(0));
        clock.Advance(100);
        w.dlg->OnTimer();
        QCOMPARE(w.frame, kB);
        QVERIFY(w.dlg->IsPlaying());
        // Play while playing stops.
        w.dlg->OnPlay();

        // With Loop it goes on with the first frame; Stop keeps the frame it reached.
        w.dlg->OnLoop(true);
        w.dlg->OnFrameOperation(FrameOperation::GoLast);
        w.dlg->OnPlay();
        clock.Advance(250);
        w.dlg->OnTimer();
        QCOMPARE(w.frame, kA);
        clock.Advance(100);
        w.dlg->OnTimer();
        QCOMPARE(w.frame, kB);
        // Stop keeps B current, and a tick 1000 ms later moves nothing.
        w.dlg->OnPlay();
        QVERIFY(!w.dlg->IsPlaying());
        clock.Advance(1000);
        w.dlg->OnTimer();
        QCOMPARE(w.frame, kB);
        QCOMPARE(w.dlg->CurrentSequence().Current(), std::size_t(1));
    }

    void editingWhilePlayingStopsPlaybackFirst() {
        TestClock clock;
        WindowFixture w;
        w.dlg->SetClock([&clock] { return clock.now; });
        ThreeFrames(w);
        w.dlg->OnLoop(true);
        // Play starts at B; B lasts 200 ms, so C shows at 250.
        w.dlg->OnPlay();
        clock.Advance(250);
        w.dlg->OnTimer();
        QCOMPARE(w.frame, kC);
        // Clear stops playback before it blanks C, so the later tick moves nothing and the blank
        // stays the third frame.
        w.dlg->OnClear();
        QVERIFY(!w.dlg->IsPlaying());
        clock.Advance(1000);
        w.dlg->OnTimer();
        QCOMPARE(Frames(w), (std::vector<DotMatrixFrame>{kA, kB, DotMatrixFrame{}}));
        w.dlg->OnUndo();
        QCOMPARE(w.frame, kC);
    }

    void playSendsEachFrameWhenItIsDue() {
        TestClock clock;
        DisplayFixture d;
        WindowFixture &w = d.w;
        w.dlg->SetClock([&clock] { return clock.now; });
        ThreeFrames(w);
        w.dlg->OnFrameOperation(FrameOperation::GoFirst);
        // Play sends the first frame at once, before any tick.
        w.dlg->OnPlay();
        QCOMPARE(d.Upload(), ExpectedStream(kA));
        w.dlg->OnTimer(); // nothing new is due
        QCOMPARE(d.display.PendingAtMaster(), 0);
        // Each advance of one default duration makes the next frame due on the tick.
        for (const DotMatrixFrame &frame : {kB, kC}) {
            clock.Advance(kDefaultDurationMs);
            w.dlg->OnTimer();
            QCOMPARE(d.Upload(), ExpectedStream(frame));
        }
        // After C's time playback ends without Loop and nothing more is sent.
        clock.Advance(kDefaultDurationMs);
        w.dlg->OnTimer();
        QVERIFY(!w.dlg->IsPlaying());
        QCOMPARE(d.display.PendingAtMaster(), 0);
        QVERIFY(w.modals.messages.empty());
    }

    void liveSendsEachTicksChangesOnce() {
        DisplayFixture d;
        WindowFixture &w = d.w;
        w.frame = kA;
        w.dlg->OnTimer(); // Live is off at start
        QCOMPARE(d.display.PendingAtMaster(), 0);
        w.dlg->OnLive(true);
        // The tick after Live is turned on sends the current frame once; a tick with no change
        // sends nothing.
        w.dlg->OnTimer();
        QCOMPARE(d.Upload(), ExpectedStream(kA));
        w.dlg->OnTimer();
        QCOMPARE(d.display.PendingAtMaster(), 0);

        // Three changes within one tick make one upload, of the last.
        w.dlg->OnFrameOperation(FrameOperation::InsertBlank);
        w.frame = kB;
        w.dlg->OnText(); // cancelled: no change
        w.frame = kC;
        w.dlg->OnTimer();
        QCOMPARE(d.Upload(), ExpectedStream(kC));
        QCOMPARE(d.display.PendingAtMaster(), 0);
        // Going to A is a change too, sent on the next tick.
        w.dlg->OnFrameOperation(FrameOperation::GoFirst);
        w.dlg->OnTimer();
        QCOMPARE(d.Upload(), ExpectedStream(kA));

        // With Live off, a changed frame is not sent.
        w.dlg->OnLive(false);
        w.frame = kB;
        w.dlg->OnTimer();
        QCOMPARE(d.display.PendingAtMaster(), 0);
        QVERIFY(w.modals.messages.empty());
    }

    // Live sends nothing while no port is open, and its entries say so.
    void liveSaysWhenNoPortIsOpen() {
        DisplayFixture d;
        WindowFixture &w = d.w;
        w.dlg->OnFrames();
        QAction *entry = nullptr;
        // The entry is found by its Ctrl+Shift+L shortcut.
        for (QAction *action : w.dlg->actions())
            if (action->shortcut() == QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L))
                entry = action;
        QVERIFY(entry);
        auto *box = Control<QCheckBox>(w, "live");
        // With the port open both labels are plain.
        w.dlg->OnTimer();
        QCOMPARE(entry->text(), QStringLiteral("Li&ve"));
        QCOMPARE(box->text(), QStringLiteral("Li&ve"));
        // Live can be turned on with no port: the entry and the box are both checked and say so in
        // their labels.
        Disconnect(w.port);
        w.dlg->OnLive(true);
        w.dlg->OnTimer();
        QVERIFY(entry->isChecked() && box->isChecked());
        QCOMPARE(entry->text(), QStringLiteral("Li&ve (no port open)"));
        QCOMPARE(box->text(), QStringLiteral("Li&ve (no port open)"));
    }

    void aFailedUploadStopsPlaybackAndLiveAndSaysSoOnce() {
        TestClock clock;
        DisplayFixture d;
        WindowFixture &w = d.w;
        w.dlg->SetClock([&clock] { return clock.now; });
        ThreeFrames(w);
        w.dlg->OnLoop(true);
        w.dlg->OnLive(true);
        w.dlg->OnPlay();
        // The first upload is read off before the display side closes.
        d.Upload();
        d.display.CloseMaster();
        // Each of five ticks has a frame due for playback and a changed pixel for Live, yet only
        // one message is shown.
        for (int tick = 0; tick < 5; ++tick) {
            clock.Advance(kDefaultDurationMs);
            w.frame.Toggle(0, 0, 0);
            w.dlg->OnTimer();
        }
        QVERIFY(!w.dlg->IsPlaying());
        QVERIFY(!w.dlg->IsLive());
        QCOMPARE(w.modals.messages.size(), std::size_t(1));
        QVERIFY(w.modals.messages[0].text.endsWith(QStringLiteral(" went away.")));
        QVERIFY(w.modals.messages[0].details.endsWith(
            QStringLiteral(" Playback has stopped and Live is off.")));
        // The port is left Failed.
        QCOMPARE(StateOf(w.port.handle), PortState::Failed);
    }
};

QTEST_MAIN(FrameCommandsTest)
#include "frame_commands_test.moc"
