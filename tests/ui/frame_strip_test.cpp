/*
 * Tests FrameStrip on its own, over a Document and DisplaySession of its own with no port open:
 * its items' pictures, numbers and durations, which icons it makes again after a change, clicks
 * and selection, operations on the selected frames with their undo, and the Play, Stop and Loop
 * controls. Strip builds lettered frames and the strip around them. Order reads the document and
 * Shown reads the list back in the same "A [B] C:50" notation, so comparing the two checks that
 * the strip is up to date.
 */
#include "app/display_session.h"
#include "app/document.h"
#include "ui/dialogs/frames_window.h"
#include "ui/widgets/frame_strip.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>
#include <vector>

namespace {

// The letters of the frames, one a frame.
const char kLetters[] = "ABCDEFGH";

// A strip over a document of its own, no port open, shown so that it can be clicked.
struct Strip {
    // Members are built in declaration order: the document edits live, the session takes the port
    // and document, and the strip takes both, so this order must stay.
    DotMatrixFrame live;
    SerialPort port;
    Document document{live};
    DisplaySession session{port, document};
    FrameStrip strip{document, session};

    // count frames lettered A, B, ... each after an insert, the first current.
    explicit Strip(int count) {
        // Each frame after the first gets a blank inserted after the current one, then its letter
        // is drawn into the current frame; GoTo(0) ends with A current.
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                document.Change(
                    [](Sequence &sequence) { sequence.Apply(FrameOperation::InsertBlank); });
            document.Edit([i](DotMatrixFrame &frame) {
                frame = Lettered(std::string(1, kLetters[i]).c_str());
            });
        }
        document.Change([](Sequence &sequence) { sequence.GoTo(0); });
        strip.resize(1200, strip.sizeHint().height());
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
    }

    QListWidget &List() const { return *strip.List(); }
    void Click(int row, Qt::KeyboardModifiers modifiers = {}) {
        // Clicks land at the centre of the item's rectangle in the viewport, so the strip must be
        // shown and laid out first.
        QTest::mouseClick(List().viewport(), Qt::LeftButton, modifiers,
                          List().visualItemRect(List().item(row)).center());
    }
    // The frames by their letters in order, the current one in brackets, each with its
    // duration when not the default: "A [B] C:50".
    QString Order() {
        const Sequence &sequence = document.Frames();
        QStringList names;
        for (std::size_t i = 0; i < sequence.Count(); ++i) {
            // A frame that matches no letter, such as a blank one, is named "?".
            QString name = QStringLiteral("?");
            for (int k = 0; kLetters[k]; ++k)
                if (sequence.At(i).frame == Lettered(std::string(1, kLetters[k]).c_str()))
                    name = QChar(kLetters[k]);
            // Durations equal to kDefaultDurationMs are left out: "A", but "B:50".
            if (sequence.At(i).durationMs != kDefaultDurationMs)
                name += QStringLiteral(":%1").arg(sequence.At(i).durationMs);
            names.append(i == sequence.Current() ? '[' + name + ']' : name);
        }
        return names.join(' ');
    }
    // What the strip shows, in the same notation, from its items and their pictures.
    QString Shown() {
        const Sequence &sequence = document.Frames();
        // The first stale thing found is returned instead, such as "picture 2 stale", so a failed
        // compare with Order says what the strip missed; rows are numbered from 1.
        if (List().count() != int(sequence.Count()))
            return QStringLiteral("%1 items").arg(List().count());
        for (int row = 0; row < List().count(); ++row) {
            const TimedFrame &frame = sequence.At(std::size_t(row));
            const QImage shown = List()
                                     .item(row)
                                     ->icon()
                                     .pixmap(List().iconSize())
                                     .toImage()
                                     .convertToFormat(QImage::Format_RGB32);
            if (shown != FramePicture(frame.frame))
                return QStringLiteral("picture %1 stale").arg(row + 1);
            if (List().item(row)->text() !=
                QStringLiteral("%1\n%2 ms").arg(row + 1).arg(frame.durationMs))
                return QStringLiteral("label %1 stale").arg(row + 1);
        }
        if (List().currentRow() != int(sequence.Current()))
            return QStringLiteral("row %1 current").arg(List().currentRow() + 1);
        return Order();
    }
    // An item's icon key changes when it gets a new icon, so keys taken before and after a change
    // tell which pictures were made again.
    std::vector<qint64> IconKeys() const {
        std::vector<qint64> keys;
        for (int row = 0; row < List().count(); ++row)
            keys.push_back(List().item(row)->icon().cacheKey());
        return keys;
    }
    // By object name; null when there is none.
    template <typename T> T *Control(const char *name) { return strip.findChild<T *>(name); }
};

} // namespace

class FrameStripTest : public QObject {
    Q_OBJECT

private slots:
    void showsEveryFrame_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("one") << 1;
        QTest::newRow("three") << 3;
        // Eight frames use every letter in kLetters.
        QTest::newRow("eight") << 8;
    }
    void showsEveryFrame() {
        QFETCH(int, count);
        Strip s(count);
        QCOMPARE(s.List().count(), count);
        QCOMPARE(s.Shown(), s.Order());
        QVERIFY(s.Order().startsWith(QStringLiteral("[A]")));
        // With no port open the Live box shows LiveLabel(false).
        QCOMPARE(s.Control<QCheckBox>("live")->text(), LiveLabel(false));
    }

    // Only the picture of the frame that changed is made again; a frame made current draws none.
    void redrawsOnlyTheFrameThatChanged_data() {
        // changed is the row whose picture must be made again, or -1 for none.
        QTest::addColumn<int>("changed");
        QTest::addColumn<std::function<void(Document &)>>("change");
        QTest::newRow("a stroke on the current frame")
            << 0 << std::function<void(Document &)>([](Document &d) {
                   // Row 0, current after Strip, is drawn on through the document's live frame,
                   // and Refresh passes the stroke on.
                   d.Live().Toggle(3, 3, 3);
                   d.Refresh();
               });
        QTest::newRow("another frame's duration")
            << 2 << std::function<void(Document &)>([](Document &d) {
                   d.Change([](Sequence &sequence) { sequence.SetDurations({2}, 70); });
               });
        QTest::newRow("another frame made current")
            << -1 << std::function<void(Document &)>([](Document &d) { d.Show(3); });
    }
    void redrawsOnlyTheFrameThatChanged() {
        QFETCH(int, changed);
        QFETCH(std::function<void(Document &)>, change);
        Strip s(4);
        const std::vector<qint64> before = s.IconKeys();
        change(s.document);
        const std::vector<qint64> after = s.IconKeys();
        // Only the changed row has a new key.
        for (int row = 0; row < 4; ++row)
            QCOMPARE(after[row] != before[row], row == changed);
        QCOMPARE(s.Shown(), s.Order());
    }

    // A click makes the frame current as one undo step; Ctrl and Shift select more, and the
    // current frame follows the last click without losing them.
    void aClickMakesAFrameCurrent() {
        Strip s(5);
        s.Click(2);
        QCOMPARE(s.Order(), QStringLiteral("A B [C] D E"));
        QVERIFY(s.document.CanUndo());
        // Shift selects C to E and makes E current.
        s.Click(4, Qt::ShiftModifier);
        QCOMPARE(s.Shown(), QStringLiteral("A B C D [E]"));
        QCOMPARE(s.strip.Selected(), (std::vector<std::size_t>{2, 3, 4}));
        // Ctrl adds A without dropping C to E, and makes A current.
        s.Click(0, Qt::ControlModifier);
        QCOMPARE(s.strip.Selected(), (std::vector<std::size_t>{0, 2, 3, 4}));
        QCOMPARE(s.Order(), QStringLiteral("[A] B C D E"));
        // Undoing the Ctrl click makes E current again.
        s.document.Undo();
        QCOMPARE(s.Shown(), QStringLiteral("A B C D [E]"));
    }

    // Each operation on the frames selected with Ctrl is one undo step, and the strip shows both
    // its result and the undo of it.
    void operatesOnTheSelectedFrames_data() {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<std::function<void(FrameStrip &)>>("operation");
        QTest::addColumn<QString>("after");
        const auto moveTo = [](std::size_t to) {
            return std::function<void(FrameStrip &)>(
                [to](FrameStrip &strip) { strip.MoveSelected(to); });
        };
        // D is clicked, then B with Ctrl, so B is current; moved to the front the two keep list
        // order, B before D.
        QTest::newRow("move to the front") << QList<int>{3, 1} << moveTo(0) << "[B] D A C E";
        // 5 is past the last frame, so A and C go to the end.
        QTest::newRow("move to the end") << QList<int>{0, 2} << moveTo(5) << "B D E A [C]";
        QTest::newRow("duration") << QList<int>{1, 4}
                                  << std::function<void(FrameStrip &)>([](FrameStrip &strip) {
                                         strip.findChild<QSpinBox *>("duration")->setValue(50);
                                         strip.findChild<QPushButton *>("setDuration")->click();
                                     })
                                  << "A B:50 C D [E:50]";
        // The copies of A and D go in order after D, the last selected, and the first copy is
        // current.
        QTest::newRow("duplicate")
            << QList<int>{0, 3} << std::function<void(FrameStrip &)>([](FrameStrip &strip) {
                   strip.findChild<QPushButton *>("duplicate")->click();
               })
            << "A B C D [A] D E";
        // With B and C gone, D, the frame after them, is current.
        QTest::newRow("delete") << QList<int>{1, 2}
                                << std::function<void(FrameStrip &)>([](FrameStrip &strip) {
                                       strip.findChild<QPushButton *>("delete")->click();
                                   })
                                << "A [D] E";
    }
    void operatesOnTheSelectedFrames() {
        QFETCH(QList<int>, rows);
        QFETCH(std::function<void(FrameStrip &)>, operation);
        QFETCH(QString, after);
        Strip s(5);
        for (int row : rows)
            s.Click(row, row == rows.first() ? Qt::NoModifier : Qt::ControlModifier);
        const QString before = s.Order();
        operation(s.strip);
        QCOMPARE(s.Shown(), after);
        s.document.Undo();
        QCOMPARE(s.Shown(), before);
    }

    // Delete never takes the last frame; the moved and the copied frames stay selected.
    void keepsAFrameAndTheSelection() {
        Strip s(3);
        s.Click(1);
        s.Click(2, Qt::ControlModifier);
        s.strip.MoveSelected(0);
        QCOMPARE(s.Shown(), QStringLiteral("B [C] A"));
        QCOMPARE(s.strip.Selected(), (std::vector<std::size_t>{0, 1}));
        // All three frames are now selected, so the delete leaves them all.
        s.Click(2, Qt::ControlModifier);
        s.Control<QPushButton>("delete")->click();
        QCOMPARE(s.Shown(), QStringLiteral("B C [A]"));
        // Copies of all three go after them; the first copy is current and the copies become the
        // selection.
        s.Control<QPushButton>("duplicate")->click();
        QCOMPARE(s.Shown(), QStringLiteral("B C A [B] C A"));
        QCOMPARE(s.strip.Selected(), (std::vector<std::size_t>{3, 4, 5}));
    }

    // Play from the start or from the current frame, Stop and Loop; the buttons follow playback.
    void playsStopsAndLoops() {
        Strip s(3);
        s.Click(2);
        auto *stop = s.Control<QPushButton>("stop");
        auto *playFirst = s.Control<QPushButton>("playFirst");
        // Stop is off until playback starts, and Play from the start is off while playing.
        QVERIFY(!stop->isEnabled());
        s.Control<QCheckBox>("loop")->click();
        QVERIFY(s.document.Frames().Loop());
        playFirst->click();
        QVERIFY(s.session.IsPlaying());
        // Play from the start makes A current though C was clicked.
        QCOMPARE(s.document.Frames().Current(), 0u);
        QVERIFY(stop->isEnabled() && !playFirst->isEnabled());
        stop->click();
        QVERIFY(!s.session.IsPlaying());
        QVERIFY(playFirst->isEnabled());
        s.Click(1);
        s.Control<QPushButton>("playCurrent")->click();
        QCOMPARE(s.document.Frames().Current(), 1u);
        QVERIFY(s.session.IsPlaying());
        s.session.Stop();
        // Two undos take back the click on B and then Loop, so the moves Play made are not undo
        // steps.
        s.document.Undo();
        s.document.Undo();
        QVERIFY(!s.document.Frames().Loop());
        QVERIFY(!s.Control<QCheckBox>("loop")->isChecked());
    }
};

QTEST_MAIN(FrameStripTest)
#include "frame_strip_test.moc"
