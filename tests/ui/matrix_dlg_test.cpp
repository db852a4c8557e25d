/*
 * Drives the main window through WindowFixture, whose frame is the field's data and whose modals
 * record the answers given to dialogs and how often each was asked. The field's LEDs are redrawn
 * only when OnTimer ticks, so most tests change the frame or click, call OnTimer, then grab the
 * window and match each LED's pixels against the resource images. Other tests cover the start
 * state, tab order, accessible names and keyboard use of the field. Escape, Enter and closing the
 * window are checked too, along with how unsaved work is detected and then saved, discarded or
 * kept when the window ends.
 */
#include "core/pattern_file.h"
#include "labels_fit.h"
#include "tests/support/led_images.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Top-left of the 21-pixel lamp inside the window; controlsInTabOrderAndLabelsFit checks that it
// lies inside the port group and touches no control.
const QPoint kLampPosition(575, 87);
// The white backing rectangle behind the field; startState checks its corners and the pixel just
// right of it.
const QRect kWhiteRect(11, 11, 419, 104);

// Cuts out the lamp's 21×21 square, the size of the lamp images.
QImage LampPixels(const QImage &grab) { return grab.copy(QRect(kLampPosition, QSize(21, 21))); }

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
    // Returning false from eventFilter lets every event through unchanged; the filter only counts.
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override {
        count += event->type() == QEvent::Paint;
        return false;
    }
    int count = 0;
};

// Counts the LEDs whose pixels equal the given resource image exactly; an LED drawn any other way
// counts for nothing.
int CountLeds(const QImage &grab, int image) {
    int count = 0;
    for (int index = 0; index < kDots; ++index)
        count += LedPixels(grab, index) == ResourceImage(image);
    return count;
}
// What happens to the field before the user ends the window.
enum Before { Nothing, Click, ClickThenUndo, ClickThenSave, Load, LoadThenUndo, Clear, Text };
} // namespace

class MatrixDlgTest : public QObject {
    Q_OBJECT

private slots:
    // A fixed 633×154 window: minimum equal to maximum, so it cannot be resized. It has an
    // editable port list of COM1 to COM20 plus an empty entry, COM4 chosen, Grid checked and EXIT
    // holding the focus.
    void startState() {
        WindowFixture w;
        w.dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.dlg.get()));
        QCOMPARE(w.dlg->windowTitle(), QStringLiteral("Varnel Display 5x7 Matrix Graphic Tool"));
        QCOMPARE(w.dlg->size(), QSize(633, 154));
        QCOMPARE(w.dlg->minimumSize(), w.dlg->maximumSize());

        auto *list = w.dlg->findChild<QComboBox *>("portList");
        QCOMPARE(list->count(), 21);
        for (int n = 0; n < 20; ++n)
            QCOMPARE(list->itemText(n), QStringLiteral("COM%1").arg(n + 1));
        QCOMPARE(list->itemText(20), QString());
        QCOMPARE(list->currentText(), QStringLiteral("COM4"));
        QVERIFY(list->isEditable());
        QVERIFY(w.dlg->findChild<QCheckBox *>("grid")->isChecked());
        QVERIFY(QTest::qWaitForWindowActive(w.dlg.get()));
        QCOMPARE(w.dlg->focusWidget(), w.dlg->findChild<QPushButton *>("exit"));

        // The LEDs are painted only on a tick, so one is run before the grab.
        w.dlg->OnTimer();
        const QImage grab = w.Grab();
        QCOMPARE(CountLeds(grab, IDB_LED_OFF), kDots);
        QCOMPARE(LampPixels(grab), LampAsShown(IDB_LAMP_CLOSED, grab));
        QVERIFY(!w.dlg->findChild<QPushButton *>("test")->isEnabled());
        // The field lies on the white rectangle, with white around it.
        QCOMPARE(grab.pixel(kWhiteRect.topLeft()), qRgb(255, 255, 255));
        QCOMPARE(grab.pixel(kWhiteRect.bottomRight()), qRgb(255, 255, 255));
        // The pixel just right of the white rectangle matches the window's background at 5,5, so
        // the white stops there.
        QCOMPARE(grab.pixel(kWhiteRect.right() + 1, 60), grab.pixel(5, 5));
    }

    void controlsInTabOrderAndLabelsFit() {
        WindowFixture w;
        w.dlg->show();
        QVERIFY(QTest::qWaitForWindowActive(w.dlg.get()));
        // "exit" is listed at both ends, so after the last Tab the focus must wrap back to where
        // it began.
        for (const char *name : {"exit", "save", "load", "test", "portList", "openPort", "clear",
                                 "grid", "field", "exit"}) {
            QCOMPARE(w.dlg->focusWidget(), w.dlg->findChild<QWidget *>(name));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        const QStringList cut = LabelsThatDoNotFit(w.dlg.get());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));
        // Every button must lie wholly inside the window, not cut off at an edge.
        for (auto *button : w.dlg->findChildren<QAbstractButton *>())
            QVERIFY(w.dlg->rect().contains(button->geometry()));
        QCOMPARE(w.dlg->findChild<QPushButton *>("save")->text(), QStringLiteral("SAVE "));
        // The lamp sits in the port group, clear of its controls.
        const QRect lamp(kLampPosition, QSize(21, 21));
        QVERIFY(QRect(450, 11, 164, 107).contains(lamp));
        for (auto *control : w.dlg->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            QVERIFY2(!control->geometry().intersects(lamp), qPrintable(control->objectName()));
    }

    void everyControlHasAnAccessibleName() {
        WindowFixture w;
        int controls = 0;
        // Only direct children that are not windows count; the test expects exactly nine, each
        // with a non-blank accessible name.
        for (auto *control : w.dlg->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (control->isWindow())
                continue;
            ++controls;
            QVERIFY2(!control->accessibleName().trimmed().isEmpty(),
                     qPrintable(control->objectName()));
        }
        QCOMPARE(controls, 9);
    }

    // The field from the keyboard: the arrows move a cursor dot shown only while the field has the
    // focus, Space and Enter toggle that dot as a click would; the window's other keys keep
    // working.
    void fieldWorksFromTheKeyboard() {
        WindowFixture w;
        w.dlg->show();
        QVERIFY(QTest::qWaitForWindowActive(w.dlg.get()));
        w.dlg->OnTimer();
        auto *field = w.dlg->findChild<QWidget *>("field");
        // Grabbed before the field has the focus, so its pixels show every LED with no cursor.
        const QImage unfocused = w.Grab();
        field->setFocus();
        QCOMPARE(QApplication::focusWidget(), field);
        // Right 6 and Down 2: cell 1, row 2, column 1, dot index 35 + 10 + 1.
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(field, Qt::Key_Right);
        QTest::keyClick(field, Qt::Key_Down);
        QTest::keyClick(field, Qt::Key_Down);
        const int dot = 46;
        const QImage focused = w.Grab();
        // Only the cursor's LED looks different once the field has the focus; dot 0 is unchanged.
        QVERIFY(LedPixels(focused, dot) != LedPixels(unfocused, dot));
        QCOMPARE(LedPixels(focused, 0), LedPixels(unfocused, 0));
        QTest::keyClick(field, Qt::Key_Space);
        // Space toggles the dot as a click would, and so marks the window dirty; OnUndo takes it
        // back to an empty frame.
        QCOMPARE(w.frame.DotAt(dot), 1);
        QVERIFY(w.dlg->IsDirty());
        w.dlg->OnUndo();
        QCOMPARE(w.frame, DotMatrixFrame{});

        // The cursor stops at the edges of the field.
        for (int i = 0; i < 50; ++i) {
            QTest::keyClick(field, Qt::Key_Left);
            QTest::keyClick(field, Qt::Key_Up);
        }
        QTest::keyClick(field, Qt::Key_Space);
        QCOMPARE(w.frame.DotAt(0), 1);
        // Ctrl with an arrow is expected to leave dot 1 lit.
        QTest::keyClick(field, Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(w.frame.DotAt(1), 1);
        // Escape on the field still reaches the window, which asks to save as it does elsewhere.
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(w.modals.saveAsked, 1);

        // Away from the field the cursor is gone.
        w.dlg->findChild<QWidget *>("grid")->setFocus();
        // The cursor disappears on the next tick once the focus leaves the field.
        w.dlg->OnTimer();
        QCOMPARE(LedPixels(w.Grab(), dot), LedPixels(unfocused, dot));
        // Enter toggles the dot too, and leaves the window open; on EXIT it still ends it.
        field->setFocus();
        // Return, then keypad Enter, each act on the field's dot: dot 0 is expected lit after the
        // first and dark after the second, and neither closes the window.
        for (const Qt::Key enter : {Qt::Key_Return, Qt::Key_Enter}) {
            QTest::keyClick(field, enter,
                            enter == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            QCOMPARE(w.frame.DotAt(0), enter == Qt::Key_Return ? 1 : 0);
            QVERIFY(w.dlg->isVisible());
        }
        // Discard is set first so that EXIT, with the frame dirty, ends the window without
        // stopping to ask.
        w.modals.unsavedAnswer = UnsavedChoice::Discard;
        w.dlg->findChild<QPushButton *>("exit")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!w.dlg->isVisible());
    }

    void clickShowsOnNextTickAndIgnoresModifiers() {
        WindowFixture w;
        w.dlg->OnTimer();
        // 80,45 is dot 45 (cell 1, row 2, column 0). Shift must not change what a click does.
        QTest::mouseClick(w.dlg.get(), Qt::LeftButton, Qt::ShiftModifier, QPoint(80, 45));
        QCOMPARE(w.frame.DotAt(45), 1);
        // The frame changes at once, but the LED keeps its unlit look until the next tick.
        QCOMPARE(LedPixels(w.Grab(), 45), ResourceImage(IDB_LED_OFF));
        w.dlg->OnTimer();
        QCOMPARE(LedPixels(w.Grab(), 45), ResourceImage(IDB_LED_ON));
        QCOMPARE(CountLeds(w.Grab(), IDB_LED_ON), 1);

        // With Control held, a second click on the same dot toggles it back off.
        QTest::mouseClick(w.dlg.get(), Qt::LeftButton, Qt::ControlModifier, QPoint(80, 45));
        w.dlg->OnTimer();
        QCOMPARE(CountLeds(w.Grab(), IDB_LED_OFF), kDots);
    }

    void twoClicksInOneTickLeaveTheLed() {
        WindowFixture w;
        w.dlg->OnTimer();
        const QImage before = w.dlg->Surface();
        // 424,94 is the last LED. Two toggles before a tick cancel out, and the surface must be
        // bit for bit what it was.
        QTest::mouseClick(w.dlg.get(), Qt::LeftButton, {}, QPoint(424, 94));
        QTest::mouseClick(w.dlg.get(), Qt::LeftButton, {}, QPoint(424, 94));
        w.dlg->OnTimer();
        QCOMPARE(w.frame, DotMatrixFrame{});
        QCOMPARE(w.dlg->Surface(), before);
    }

    void clicksOutsideTheFieldToggleNothing() {
        WindowFixture w;
        // 15,30 is just left of the field and 520,60 is right of it; 16,24 still hits dot 0, as in
        // the hit-test table.
        QTest::mouseClick(w.dlg.get(), Qt::LeftButton, {}, QPoint(15, 30));
        QTest::mouseClick(w.dlg.get(), Qt::LeftButton, {}, QPoint(520, 60));
        QCOMPARE(w.frame, DotMatrixFrame{});
        QTest::mouseClick(w.dlg.get(), Qt::LeftButton, {}, QPoint(16, 24));
        QCOMPARE(w.frame.DotAt(0), 1);
    }

    void gridOffHidesRingsAndKeepsLitLeds() {
        WindowFixture w;
        w.frame.Toggle(0, 0, 0);
        w.dlg->OnTimer();
        w.dlg->findChild<QCheckBox *>("grid")->click();
        // Turning Grid off changes nothing on screen until the next tick.
        QCOMPARE(CountLeds(w.Grab(), IDB_LED_OFF), kDots - 1); // not before the tick
        w.dlg->OnTimer();
        QImage grab = w.Grab();
        // With Grid off, unlit LEDs draw blank while the lit one keeps its image.
        QCOMPARE(CountLeds(grab, IDB_LED_BLANK), kDots - 1);
        QCOMPARE(LedPixels(grab, 0), ResourceImage(IDB_LED_ON));
        w.dlg->findChild<QCheckBox *>("grid")->click();
        w.dlg->OnTimer();
        QCOMPARE(CountLeds(w.Grab(), IDB_LED_OFF), kDots - 1);
    }

    void clearEmptiesTheFieldOnTheNextTick() {
        WindowFixture w;
        w.frame.Toggle(3, 6, 4);
        w.frame.Toggle(7, 0, 0);
        w.dlg->OnTimer();
        QCOMPARE(CountLeds(w.Grab(), IDB_LED_ON), 2);
        w.dlg->findChild<QPushButton *>("clear")->click();
        // CLEAR empties the frame at once, while the two lit LEDs stay on screen until the next
        // tick.
        QCOMPARE(w.frame, DotMatrixFrame{});
        QCOMPARE(CountLeds(w.Grab(), IDB_LED_ON), 2);
        w.dlg->OnTimer();
        QCOMPARE(CountLeds(w.Grab(), IDB_LED_OFF), kDots);
    }

    void coveredWindowIsWholeAtOnce() {
        WindowFixture w;
        // Cell 1, row 2, column 0 is dot index 45, the one expected lit below.
        w.frame.Toggle(1, 2, 0);
        // The one tick that draws the field; the window's own ticks find nothing new to draw.
        w.dlg->OnTimer();
        for (int expose = 0; expose < 2; ++expose) {
            // Hiding and showing again stands for being covered and uncovered: the window must be
            // whole from its paint alone, with no tick in between that draws anything.
            w.dlg->show();
            QVERIFY(QTest::qWaitForWindowExposed(w.dlg.get()));
            QCoreApplication::processEvents();
            // What the window shows, read back from the screen rather than rendered afresh.
            const QImage shown = w.dlg->screen()
                                     ->grabWindow(w.dlg->winId())
                                     .toImage()
                                     .convertToFormat(QImage::Format_RGB32);
            // Grabbed from the screen, the image must be the window's own size, so every LED and
            // the lamp line up with the grab offsets.
            QCOMPARE(shown.size(), w.dlg->size());
            for (int index = 0; index < kDots; ++index)
                QVERIFY2(LedPixels(shown, index) ==
                             ResourceImage(index == 45 ? IDB_LED_ON : IDB_LED_OFF),
                         qPrintable(QString::number(index)));
            QCOMPARE(LampPixels(shown), LampAsShown(IDB_LAMP_CLOSED, shown));
            w.dlg->hide();
        }
    }

    // An idle tick opens no painter on the surface (which would detach it and change its key)
    // and asks for no repaint; the next change still shows on the next tick.
    void tickWithNothingChangedDrawsNothing() {
        WindowFixture w;
        w.dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.dlg.get()));
        w.dlg->OnTimer();
        QCoreApplication::processEvents();
        // The surface's cacheKey changes whenever a painter detaches it, so an equal key proves
        // the idle tick never drew.
        const qint64 key = w.dlg->Surface().cacheKey();
        PaintCounter paints(w.dlg.get());
        w.dlg->OnTimer();
        QCoreApplication::processEvents();
        QCOMPARE(w.dlg->Surface().cacheKey(), key);
        QCOMPARE(paints.count, 0);

        // After a real change the next tick must draw again, so the key changes and the LED shows
        // lit.
        w.frame.Toggle(2, 3, 1);
        w.dlg->OnTimer();
        QVERIFY(w.dlg->Surface().cacheKey() != key);
        QCOMPARE(LedPixels(w.Grab(), DotMatrixFrame::Index(2, 3, 1)), ResourceImage(IDB_LED_ON));
    }

    void tickRunsOnItsTimer() {
        WindowFixture w;
        w.dlg->show();
        w.frame.Toggle(0, 0, 0);
        // No OnTimer call here: the window's own timer must draw the LED within 2000 ms.
        QTRY_COMPARE_WITH_TIMEOUT(LedPixels(w.Grab(), 0), ResourceImage(IDB_LED_ON), 2000);
    }

    void escapeRunsSaveAndDoesNotClose() {
        WindowFixture w;
        w.dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.dlg.get()));
        // Escape runs SAVE once, and the window stays open.
        QTest::keyClick(w.dlg.get(), Qt::Key_Escape);
        QCOMPARE(w.modals.saveAsked, 1);
        QVERIFY(w.dlg->isVisible());
    }

    void enterAtStartCloses() {
        WindowFixture w;
        w.dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.dlg.get()));
        // At start EXIT holds the focus, so Return presses it and the dialog ends Accepted.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!w.dlg->isVisible());
        QCOMPARE(w.dlg->result(), int(QDialog::Accepted));
    }

    void endingAsksOnlyAboutUnsavedWork_data() {
        // Loading a pattern counts as clean, but undoing that load or clearing a loaded pattern is
        // dirty again; Text is dirty too.
        QTest::addColumn<int>("before");
        QTest::addColumn<bool>("dirty");
        QTest::newRow("start") << int(Nothing) << false;
        QTest::newRow("a click") << int(Click) << true;
        QTest::newRow("a click undone") << int(ClickThenUndo) << false;
        QTest::newRow("a click saved") << int(ClickThenSave) << false;
        QTest::newRow("a load") << int(Load) << false;
        QTest::newRow("a load undone") << int(LoadThenUndo) << true;
        QTest::newRow("CLEAR of a loaded pattern") << int(Clear) << true;
        QTest::newRow("text") << int(Text) << true;
    }
    // An empty Pattern is saved first so OnLoad has a real file to open. Each case runs twice,
    // once through EXIT and once through the close box.
    void endingAsksOnlyAboutUnsavedWork() {
        QFETCH(int, before);
        QFETCH(bool, dirty);
        QTemporaryDir dir;
        const QString file = dir.filePath("p");
        QVERIFY(SavePattern(file.toStdString(), Pattern()) == FileResult::Ok);
        for (const bool closeBox : {false, true}) {
            WindowFixture w;
            w.dlg->show();
            w.modals.saveAnswer = dir.filePath("saved");
            w.modals.openAnswer = file;
            w.modals.textAnswer = QStringLiteral("Hi");
            // Click, ClickThenUndo, ClickThenSave and Text all start from one click on dot 45.
            if (before != Nothing && before != Load && before != LoadThenUndo && before != Clear)
                QTest::mouseClick(w.dlg.get(), Qt::LeftButton, {}, QPoint(80, 45));
            if (before == Load || before == LoadThenUndo || before == Clear)
                w.dlg->OnLoad();
            if (before == ClickThenUndo || before == LoadThenUndo)
                w.dlg->OnUndo();
            if (before == ClickThenSave)
                w.dlg->OnSave();
            if (before == Clear)
                w.dlg->OnClear();
            if (before == Text)
                w.dlg->OnText();
            QCOMPARE(w.dlg->IsDirty(), dirty);

            // Cancel keeps the window and the field.
            const DotMatrixFrame field = w.frame;
            const int saves = w.modals.saveAsked;
            // Casting close()'s bool to void gives both arms of the conditional the same type.
            closeBox ? void(w.dlg->close()) : w.dlg->findChild<QPushButton *>("exit")->click();
            // Only a dirty window asks about unsaved work, and saying nothing more never opens the
            // save dialog.
            QCOMPARE(w.modals.unsavedAsked, dirty ? 1 : 0);
            QCOMPARE(w.dlg->isVisible(), dirty);
            QCOMPARE(w.frame, field);
            QCOMPARE(w.modals.saveAsked, saves);
        }
    }

    void unsavedWorkIsSavedOrDiscardedOnRequest_data() {
        QTest::addColumn<int>("answer");
        // The "missing" folder is never created, so that write fails and one message box is
        // expected.
        QTest::addColumn<QString>("savePath"); // where SAVE writes; empty: its dialog is cancelled
        QTest::addColumn<bool>("ends");
        QTest::addColumn<int>("boxes");
        QTest::newRow("Discard") << int(UnsavedChoice::Discard) << "saved" << true << 0;
        QTest::newRow("Save") << int(UnsavedChoice::Save) << "saved" << true << 0;
        QTest::newRow("Save, its dialog cancelled") << int(UnsavedChoice::Save) << "" << false << 0;
        QTest::newRow("Save, the write fails")
            << int(UnsavedChoice::Save) << "missing/saved" << false << 1;
    }
    // Every case starts from one click, so the window is dirty. A Save answer asks for a file
    // once; the window ends only if the write succeeds.
    void unsavedWorkIsSavedOrDiscardedOnRequest() {
        QFETCH(int, answer);
        QFETCH(QString, savePath);
        QFETCH(bool, ends);
        QFETCH(int, boxes);
        QTemporaryDir dir;
        for (const bool closeBox : {false, true}) {
            WindowFixture w;
            w.dlg->show();
            QTest::mouseClick(w.dlg.get(), Qt::LeftButton, {}, QPoint(80, 45));
            w.modals.unsavedAnswer = UnsavedChoice(answer);
            w.modals.saveAnswer = savePath.isEmpty() ? QString() : dir.filePath(savePath);
            const bool closed =
                closeBox ? w.dlg->close()
                         : (w.dlg->findChild<QPushButton *>("exit")->click(), !w.dlg->isVisible());
            QCOMPARE(closed, ends);
            QCOMPARE(w.dlg->isVisible(), !ends);
            QCOMPARE(w.modals.saveAsked, answer == int(UnsavedChoice::Save) ? 1 : 0);
            QCOMPARE(int(w.modals.messages.size()), boxes);
            DotMatrixFrame saved;
            // A readable pattern file is expected only when Save was chosen and the window ended;
            // it must then hold the frame.
            const bool written =
                LoadPattern(dir.filePath("saved").toStdString(), saved) == FileResult::Ok;
            QCOMPARE(written, answer == int(UnsavedChoice::Save) && ends);
            if (written) {
                QCOMPARE(saved, w.frame);
                // Removed so the close-box pass, which uses the same folder, cannot find the file
                // left by the EXIT pass.
                QVERIFY(QFile::remove(dir.filePath("saved")));
            }
        }
    }

    // Closing a clean window needs no question: close() succeeds, the result is Accepted and no
    // save is asked.
    void closeBoxCloses() {
        WindowFixture w;
        w.dlg->show();
        QVERIFY(w.dlg->close());
        QVERIFY(!w.dlg->isVisible());
        QCOMPARE(w.dlg->result(), int(QDialog::Accepted));
        QCOMPARE(w.modals.saveAsked, 0);
    }
};

QTEST_MAIN(MatrixDlgTest)
#include "matrix_dlg_test.moc"
