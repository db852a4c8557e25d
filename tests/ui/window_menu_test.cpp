/*
 * Tests the main window's own menu and help. Covered are the menu's closing entries, the masking
 * of system commands, opening the menu by right click or Shift+F10, and the help window opened by
 * F1. Also checked are that menu and help list the same command table, and that the About box
 * behaves. FakeModals counts About and Save requests, so the tests can see those without real
 * dialogs.
 */
#include "labels_fit.h"
#include "tests/support/led_images.h"
#include "ui/commands/help_text.h"
#include "ui/dialogs/about_dlg.h"
#include "window_fixture.h"

#include <QMenu>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

namespace {
// The help as a reader sees it: the cells of a table row on lines of their own.
QString HelpText(const QString &html) {
    QTextDocument document;
    // Converting to plain text puts each table cell on its own line, which the row checks below
    // rely on.
    document.setHtml(html);
    return document.toPlainText();
}
} // namespace

class WindowMenuTest : public QObject {
    Q_OBJECT

private slots:
    void menuEndsWithSeparatorAndAboutEntry() {
        WindowFixture w;
        const QList<QAction *> entries = w.dlg->WindowMenu()->actions();
        // Two entries at least, so the second-to-last index is valid.
        QVERIFY(entries.size() >= 2);
        QVERIFY(entries[entries.size() - 2]->isSeparator());
        QCOMPARE(entries.back()->text(), QStringLiteral("&A propos de Orvane..."));
        // The '&' before A must make Alt+A the entry's mnemonic.
        QCOMPARE(QKeySequence::mnemonic(entries.back()->text()), QKeySequence(Qt::ALT | Qt::Key_A));
        entries.back()->trigger();
        QCOMPARE(w.modals.aboutShown, 1);
    }

    void systemCommandsMaskTheLowBits_data() {
        QTest::addColumn<unsigned>("command");
        QTest::addColumn<int>("opens");
        // 0x10 through 0x1F all open About, while 0x20 and 0x0F do not, so the match ignores the
        // low four bits.
        QTest::newRow("0x10") << 0x10u << 1;
        QTest::newRow("0x11") << 0x11u << 1;
        QTest::newRow("0x1F") << 0x1Fu << 1;
        QTest::newRow("0x20") << 0x20u << 0;
        QTest::newRow("0x0F") << 0x0Fu << 0;
    }
    void systemCommandsMaskTheLowBits() {
        QFETCH(unsigned, command);
        QFETCH(int, opens);
        WindowFixture w;
        w.dlg->OnSysCommand(command);
        QCOMPARE(w.modals.aboutShown, opens);
    }

    void rightClickOverTheFieldOpensTheMenuAndTogglesNothing() {
        WindowFixture w;
        w.dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.dlg.get()));
        // A right press toggles nothing; the platform then sends the context menu event.
        QTest::mouseClick(w.dlg.get(), Qt::RightButton, {}, QPoint(80, 45));
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(80, 45),
                                w.dlg->mapToGlobal(QPoint(80, 45)));
        QApplication::sendEvent(w.dlg.get(), &click);
        QVERIFY(w.dlg->WindowMenu()->isVisible());
        // The frame is still empty, so the right press toggled no dot.
        QCOMPARE(w.frame, DotMatrixFrame{});
        w.dlg->WindowMenu()->hide();

        // On a control the click is the control's.
        auto *load = w.dlg->findChild<QPushButton *>("load");
        // The point lies over the load button, so the event belongs to the control and the menu
        // must stay hidden.
        QContextMenuEvent onButton(QContextMenuEvent::Mouse, load->geometry().center(),
                                   w.dlg->mapToGlobal(load->geometry().center()));
        QApplication::sendEvent(w.dlg.get(), &onButton);
        QVERIFY(!w.dlg->WindowMenu()->isVisible());
    }

    void keysOpenTheMenuAndHelp() {
        WindowFixture w;
        w.dlg->show();
        QVERIFY(QTest::qWaitForWindowActive(w.dlg.get()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10, Qt::ShiftModifier);
        // The popup can appear only after the event loop turns, hence QTRY.
        QTRY_VERIFY(w.dlg->WindowMenu()->isVisible());
        w.dlg->WindowMenu()->hide();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        // Help stands beside the window, which keeps working.
        QWidget *help = w.dlg->Help();
        QVERIFY(help);
        QTRY_VERIFY(help->isVisible());
        QCOMPARE(help->windowModality(), Qt::NonModal);
        QCOMPARE(help->windowTitle(), QStringLiteral("Orvane help"));
        QVERIFY(LabelsThatDoNotFit(help).isEmpty());
        // Keys in help stay there: Enter would click EXIT, Escape run SAVE.
        auto *text = help->findChild<QTextBrowser *>();
        // The main window stays visible, so Return in the help did not reach the EXIT button.
        QTest::keyClick(text, Qt::Key_Return);
        QVERIFY(w.dlg->isVisible());
        QTest::keyClick(text, Qt::Key_Escape);
        QVERIFY(!help->isVisible());
        // Escape hid the help without asking to save.
        QCOMPARE(w.modals.saveAsked, 0);
        // F1 again shows the same window.
        w.dlg->activateWindow();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        QCOMPARE(w.dlg->Help(), help);
        QTRY_VERIFY(help->isVisible());
    }

    // The menu and the help are built from the one table: each command is in both, with its keys.
    void menuAndHelpListEveryCommand() {
        WindowFixture w;
        QList<QAction *> entries;
        // One level of submenus is flattened and separators are dropped, so entry i lines up with
        // command i.
        for (QAction *entry : w.dlg->WindowMenu()->actions()) {
            if (entry->menu())
                entries += entry->menu()->actions();
            else
                entries.append(entry);
        }
        entries.removeIf([](QAction *entry) { return entry->isSeparator(); });
        const std::vector<WindowCommand> &commands = CMatrixDlg::Commands();
        QCOMPARE(entries.size(), qsizetype(commands.size()));
        const QString help = HelpText(HelpHtml(commands));
        for (std::size_t i = 0; i < commands.size(); ++i) {
            const WindowCommand &command = commands[i];
            QCOMPARE(entries[i]->text(), command.text);
            QCOMPARE(entries[i]->shortcuts(), command.keys);
            QVERIFY(!command.help.isEmpty());
            // Its row in help: the entry without its mnemonic mark, the keys, the help line.
            const QString row =
                QStringLiteral("%1\n%2\n%3")
                    .arg(QString(command.text).remove('&'), KeysText(command.keys), command.help);
            QVERIFY2(help.contains(row), qPrintable(row));
        }
        // A command with two key sequences lists both, joined by ", ".
        QVERIFY(help.contains(QStringLiteral("Ctrl+Shift+Z, Ctrl+Y")));
        // Each submenu's commands stand under its name.
        for (const char *submenu :
             {"Export submenu\nPNG Picture...", "Frames submenu\nFrames Window..."})
            QVERIFY2(help.contains(QString::fromLatin1(submenu)), submenu);
    }

    void helpNamesEveryPortAndItsDevice() {
        const QString html = HelpHtml(CMatrixDlg::Commands());
        // The raw HTML is checked, so the port table must pair each COM name with its device in
        // adjacent cells.
        QVERIFY(html.contains(QStringLiteral("<td>COM4</td><td>/dev/ttyS3</td>")));
        QVERIFY(html.contains(QStringLiteral("<td>COM20</td><td>/dev/ttyACM7</td>")));
        QVERIFY(html.contains(QStringLiteral("0xHH,")));
    }

    void tickRunsWhileTheAboutBoxIsOpen() {
        WindowFixture w;
        w.dlg->show();
        w.dlg->OnTimer();
        CAboutDlg about(w.dlg.get());
        w.frame.Toggle(0, 0, 0);
        bool litMeanwhile = false;
        // Giving &about as context runs the lambda inside exec()'s nested loop, and accept() then
        // ends that loop.
        QTimer::singleShot(500, &about, [&] {
            // The dot was toggled only after the About box was made, so LED 0 is lit only if the
            // main window kept repainting while the box was open.
            litMeanwhile = LedPixels(w.Grab(), 0) == ResourceImage(IDB_LED_ON);
            about.accept();
        });
        about.exec();
        QVERIFY(litMeanwhile);
    }

    void aboutBoxShowsNameAndClosesEachWay_data() {
        QTest::addColumn<int>("way");
        QTest::newRow("OK") << 0;
        QTest::newRow("Enter") << 1;
        QTest::newRow("Escape") << 2;
        QTest::newRow("close box") << 3;
    }
    void aboutBoxShowsNameAndClosesEachWay() {
        QFETCH(int, way);
        WindowFixture w;
        w.dlg->show();
        w.frame.Toggle(2, 3, 1);
        const DotMatrixFrame before = w.frame;
        CAboutDlg about(w.dlg.get());
        QCOMPARE(about.windowTitle(), QStringLiteral("A propos de Orvane"));
        // open() shows the box without blocking, so the test can go on and close it.
        about.open();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        switch (way) {
        case 0:
            about.findChild<QPushButton *>("ok")->click();
            break;
        case 1:
            // Return closes the box through its default button.
            QTest::keyClick(&about, Qt::Key_Return);
            break;
        case 2:
            QTest::keyClick(&about, Qt::Key_Escape);
            break;
        case 3:
            about.close();
            break;
        }
        QVERIFY(!about.isVisible());
        QVERIFY(w.dlg->isVisible());
        // No way of closing the box changes the frame or hides the main window.
        QCOMPARE(w.frame, before);
    }
};

QTEST_MAIN(WindowMenuTest)
#include "window_menu_test.moc"
