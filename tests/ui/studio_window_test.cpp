/*
 * Tests the Studio window that the main window's first menu entry opens. Its menus must match the
 * command table, and edits, undo and status must stay shared with the main window. The tests also
 * cover the keys that pick tools or bring back the frame strip, where it is placed on screen, and
 * whether it reopens at start. OpenStudio, Entry and StatusText are shared by the tests. Each test
 * builds its own WindowFixture, so no state carries between them.
 */
#include "tests/support/scratch_settings.h"
#include "ui/commands/window_commands.h"
#include "ui/dialogs/frames_window.h"
#include "ui/matrix_app.h"
#include "ui/studio_window.h"
#include "ui/widgets/frame_strip.h"
#include "ui/widgets/studio_canvas.h"
#include "window_fixture.h"

#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

namespace {

// The main window's Studio, opened from the first entry of the window's menu.
StudioWindow &OpenStudio(WindowFixture &w) {
    // Triggering the entry is what creates the Studio or raises it, so Studio() is read only after
    // it; the dereference relies on that.
    w.dlg->WindowMenu()->actions().first()->trigger();
    return *w.dlg->Studio();
}

// The Studio's entry whose text is text, in any of its menus and submenus.
QAction *Entry(StudioWindow &studio, const QString &text) {
    // Looks through each top-level menu and one level of submenus, in menu order, and returns the
    // first match; deeper entries are not found, and nullptr means no entry has that text.
    for (QAction *menu : studio.menuBar()->actions())
        for (QAction *entry : menu->menu()->actions()) {
            if (entry->text() == text)
                return entry;
            if (entry->menu())
                for (QAction *inner : entry->menu()->actions())
                    if (inner->text() == text)
                        return inner;
        }
    return nullptr;
}

// Joins every status-bar label with '|', so a contains check matches text in any one label
// whatever the label order.
QString StatusText(StudioWindow &studio) {
    QStringList parts;
    for (auto *label : studio.statusBar()->findChildren<QLabel *>())
        parts.append(label->text());
    return parts.join('|');
}

} // namespace

class StudioWindowTest : public QObject {
    Q_OBJECT

private slots:
    void opensFromTheMainWindowsFirstEntryWithEveryCommandInItsMenus() {
        WindowFixture w;
        StudioWindow &studio = OpenStudio(w);
        QCOMPARE(studio.windowTitle(), QStringLiteral("Orvane Studio"));
        QVERIFY(studio.isVisible());
        QStringList titles;
        for (QAction *menu : studio.menuBar()->actions())
            titles.append(menu->text());
        // The titles are compared in order, mnemonic marks included.
        QCOMPARE(titles,
                 (QStringList{"&File", "&Edit", "&Draw", "&Text", "F&rames", "Di&splay", "&Help"}));
        // An entry must exist exactly when the command has a studio value; Live entries are looked
        // up by their text for a closed port, since their label depends on the port state.
        for (const WindowCommand &command : WindowCommands()) {
            // Live says that no port is open.
            QAction *entry =
                Entry(studio, command.state == EntryState::Live ? LiveLabel(false) : command.text);
            QCOMPARE(entry != nullptr, command.studio.has_value());
            // The Frames window's key shows the Studio's own strip here.
            const bool stripsKey = command.text == QStringLiteral("Frames &Window...");
            // Without the stripsKey exception the Frames Window entry would claim Ctrl+F, which
            // the canvas uses to show the strip (see ctrlFShowsTheStripWithTheFocus).
            if (entry)
                QCOMPARE(entry->shortcuts(), stripsKey ? QList<QKeySequence>{} : command.keys);
        }
        // Opening it again brings the same window to the front.
        QCOMPARE(&OpenStudio(w), &studio);
    }

    // One document: an edit in the Studio is the main window's, one undo history serves both,
    // and the Studio's status follows what the main window does.
    void bothWindowsShowOneDocument() {
        WindowFixture w;
        w.dlg->show();
        StudioWindow &studio = OpenStudio(w);
        // Inverting the empty frame lights every dot; OnTimer repaints the main window, so its
        // first LED shows lit.
        Entry(studio, QStringLiteral("&Invert"))->trigger();
        w.dlg->OnTimer();
        QCOMPARE(LedPixels(w.Grab(), 0), ResourceImage(IDB_LED_ON));
        // Undo in the main window empties the frame again, and the Studio's Redo brings the
        // inversion back, which shows one history serves both windows.
        w.dlg->OnUndo();
        QCOMPARE(w.frame, DotMatrixFrame{});
        Entry(studio, QStringLiteral("&Redo"))->trigger();
        QCOMPARE(w.frame.Dot(7, 6, 4), 1);

        QVERIFY(StatusText(studio).contains(QStringLiteral("Frame 1 of 1")));
        // Inserting a blank frame takes the count from 1 to 2 and moves to the new frame, and the
        // status line also gains the total time.
        w.dlg->OnFrameOperation(FrameOperation::InsertBlank);
        QVERIFY(StatusText(studio).contains(QStringLiteral("Frame 2 of 2, 0.40 s in all")));
        // The fixture never opens a port.
        QVERIFY(StatusText(studio).contains(QStringLiteral("No port open")));
    }

    // Ctrl+F brings back the strip the user closed and moves the focus to it; the Frames window
    // still opens from its entry.
    void ctrlFShowsTheStripWithTheFocus() {
        WindowFixture w;
        StudioWindow &studio = OpenStudio(w);
        // Key clicks reach the canvas only once its window is active.
        QVERIFY(QTest::qWaitForWindowActive(&studio));
        auto *dock = studio.findChild<QDockWidget *>("frameStrip");
        QVERIFY(dock && dock->isVisible());
        // Closing the dock hides it; Ctrl+F must show it again and move focus to the strip's list.
        dock->close();
        QTest::keyClick(&studio.Canvas(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(dock->isVisible());
        QVERIFY(studio.Strip().List()->hasFocus());
        // Ctrl+F does not create the Frames window; only the menu entry does.
        QVERIFY(!w.dlg->Frames());
        Entry(studio, QStringLiteral("Frames &Window..."))->trigger();
        QVERIFY(w.dlg->Frames() && w.dlg->Frames()->isVisible());
    }

    void selectionEntriesAndZoomFollowTheCanvas() {
        WindowFixture w;
        StudioWindow &studio = OpenStudio(w);
        StudioCanvas &canvas = studio.Canvas();
        QAction *invert = Entry(studio, QStringLiteral("In&vert Selection"));
        // Invert Selection stays disabled until a selection exists, while Paste Selection is
        // enabled without one.
        QVERIFY(!invert->isEnabled());
        QVERIFY(Entry(studio, QStringLiteral("Paste Selectio&n"))->isEnabled());
        canvas.SetTool(CanvasTool::Select);
        // Pressing, moving and releasing between dot centres drags the Select tool over the
        // rectangle from dot (2,1) to dot (6,3).
        const QPoint from = canvas.DotRect({2, 1}).center();
        const QPoint to = canvas.DotRect({6, 3}).center();
        QTest::mousePress(&canvas, Qt::LeftButton, {}, from);
        QTest::mouseMove(&canvas, to);
        QTest::mouseRelease(&canvas, Qt::LeftButton, {}, to);
        QVERIFY(canvas.HasSelection());
        QVERIFY(invert->isEnabled());
        invert->trigger();
        // Two dots end up lit and one stays dark, so the inversion covers the dragged rectangle
        // and stops at its edge.
        QCOMPARE(w.frame.Dot(0, 1, 2), 1);
        QCOMPARE(w.frame.Dot(1, 3, 1), 1);
        QCOMPARE(w.frame.Dot(1, 4, 1), 0);

        canvas.ZoomToFit();
        canvas.ZoomIn();
        // The expected text uses the zoom the canvas actually reached, so the check holds for any
        // dot size that ZoomToFit and ZoomIn produce.
        QVERIFY(StatusText(studio).contains(QStringLiteral("%1 px a dot").arg(canvas.DotPixels())));
    }

    void eachToolHasItsKey_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<CanvasTool>("tool");
        QTest::newRow("L") << int(Qt::Key_L) << CanvasTool::Line;
        QTest::newRow("R") << int(Qt::Key_R) << CanvasTool::Rectangle;
        QTest::newRow("E") << int(Qt::Key_E) << CanvasTool::Ellipse;
        // A plain F picks Fill; only Ctrl+F brings back the frame strip.
        QTest::newRow("F") << int(Qt::Key_F) << CanvasTool::Fill;
        QTest::newRow("S") << int(Qt::Key_S) << CanvasTool::Select;
        QTest::newRow("P") << int(Qt::Key_P) << CanvasTool::Pencil;
    }
    void eachToolHasItsKey() {
        QFETCH(int, key);
        QFETCH(CanvasTool, tool);
        WindowFixture w;
        StudioWindow &studio = OpenStudio(w);
        // Starting from Fill makes sure the P key is seen to change the tool.
        if (tool == CanvasTool::Pencil)
            studio.Canvas().SetTool(CanvasTool::Fill);
        QVERIFY(QTest::qWaitForWindowActive(&studio));
        QTest::keyClick(&studio.Canvas(), Qt::Key(key));
        QCOMPARE(studio.Canvas().Tool(), tool);
    }

    void theStudioOpensBesideTheMainWindowOnScreen_data() {
        QTest::addColumn<QRect>("mainFrame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");
        // The main window's frame is 633 x 174 and centred, as at start.
        QTest::newRow("1920 x 1080, room on the right")
            << QRect(643, 453, 633, 174) << QRect(0, 0, 1920, 1080) << QRect(1276, 453, 643, 500);
        // The first two rows place the Studio on the right at the main window's top, e.g. x 963 +
        // 633 = 1596; on 1920 the width shrinks from 900 to 643.
        QTest::newRow("2560 x 1440, the whole width")
            << QRect(963, 633, 633, 174) << QRect(0, 0, 2560, 1440) << QRect(1596, 633, 900, 500);
        QTest::newRow("1280 x 800, no room beside it")
            << QRect(323, 313, 633, 174) << QRect(0, 0, 1280, 800) << QRect(380, 300, 900, 500);
        // There is no room on the right here, so the Studio goes on the left and ends just before
        // the main window: 299 + 900 = 1199.
        QTest::newRow("moved to the right edge: on its left")
            << QRect(1200, 100, 633, 174) << QRect(0, 0, 1920, 1080) << QRect(299, 100, 900, 500);
        QTest::newRow("960 x 540 (1920 x 1080 at scale 2)")
            << QRect(163, 183, 633, 174) << QRect(0, 0, 960, 540) << QRect(60, 40, 900, 500);
    }
    void theStudioOpensBesideTheMainWindowOnScreen() {
        QFETCH(QRect, mainFrame);
        QFETCH(QRect, available);
        QFETCH(QRect, expected);
        // The Studio asks for 900 x 500. When neither side has room, the expected rects put it in
        // the bottom-right corner of the available area, e.g. 1280 - 900 = 380 and 800 - 500 =
        // 300.
        const QRect place = StudioGeometry(mainFrame, QSize(900, 500), available);
        QCOMPARE(place, expected);
        // Whatever the case, the placement must lie within the available area.
        QVERIFY(available.contains(place));
    }

    // Without --studio, and when the Studio was not open at the last end, start-up is the main
    // window's alone; a Studio left open opens again, one the user closed does not.
    void theStudioOpensAtStartOnlyWhenAsked_data() {
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("closeIt");
        QTest::addColumn<bool>("openAtEnd");
        QTest::newRow("not asked") << false << false << false;
        QTest::newRow("asked") << true << false << true;
        QTest::newRow("asked, then closed") << true << true << false;
    }
    void theStudioOpensAtStartOnlyWhenAsked() {
        QFETCH(bool, asked);
        QFETCH(bool, closeIt);
        QFETCH(bool, openAtEnd);
        DotMatrixFrame frame;
        SerialPort port;
        FakeModals modals;
        bool studioShown = false;
        // This runs inside RunMainWindow's event loop after 200 ms. It records whether a visible
        // Studio exists, closes the Studio if the row asks, and then closes the active modal
        // widget so the run returns.
        QTimer::singleShot(200, [&] {
            StudioWindow *studio = nullptr;
            for (QWidget *window : QApplication::topLevelWidgets())
                if (auto *found = qobject_cast<StudioWindow *>(window); found && found->isVisible())
                    studio = found;
            studioShown = studio != nullptr;
            if (studio && closeIt)
                studio->close();
            QApplication::activeModalWidget()->close();
        });
        // The text font is read from the settings at start: from none of the user's.
        const ScratchSettings settings;
        // RunMainWindow reports whether the Studio was still open at the end. The last argument
        // asks for the Studio at start.
        QCOMPARE(RunMainWindow(frame, port, modals, {}, asked), openAtEnd);
        QCOMPARE(studioShown, asked);
    }
};

// QTEST_MAIN creates the application and runs each private slot. The moc include is needed because
// Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(StudioWindowTest)
#include "studio_window_test.moc"
