// The windows beside the main window stay on small and scaled screens: the fitting itself, and
// the Frames window, the help and the Studio shown on an offscreen screen of 1280 x 800 at scale
// 1 or, run with --scaled, of 1920 x 1080 at scale 2.
#include "ui/dialogs/frames_window.h"
#include "ui/dialogs/help_window.h"
#include "ui/screen_fit.h"
#include "ui/studio_window.h"
#include "window_fixture.h"

#include <QFile>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <string_view>
#include <vector>

namespace {
// One offscreen screen, in device pixels, and its scale: a small screen at scale 1 or, with
// --scaled, a larger one at scale 2 that leaves fewer logical pixels.
struct TestScreen {
    // Size in device pixels. The logical screen is pixels divided by scale: 1280 x 800 at scale 1,
    // 960 x 540 at scale 2.
    QSize pixels;
    int scale;
};
constexpr TestScreen kSmall{{1280, 800}, 1};
constexpr TestScreen kScaled{{1920, 1080}, 2};
// main sets this before the QApplication exists. The tests only read it.
TestScreen g_screen = kSmall;

using Open = void (CMatrixDlg::*)();

// Maps the CMatrixDlg slot that was called to the child window it opened. Any slot other than
// OnFrames and OnHelp is taken to have opened the Studio.
QWidget *Opened(CMatrixDlg &dlg, Open open) {
    if (open == &CMatrixDlg::OnFrames)
        return dlg.findChild<FramesWindow *>();
    if (open == &CMatrixDlg::OnHelp)
        return dlg.findChild<HelpWindow *>();
    return dlg.findChild<StudioWindow *>();
}
} // namespace

class ScreenFitTest : public QObject {
    Q_OBJECT

private slots:
    void fittedGeometry_data() {
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("fitted");
        // small is 800 minus a 30 pixel panel. scaled is the 960 x 540 logical screen placed at x
        // 1280. For example, in the "off the bottom" row, 700 + 260 plus a 4 pixel frame passes
        // 770, so y becomes 770 - 4 - 260 = 506.
        const QRect small(0, 0, 1280, 770); // a panel along the bottom
        const QRect scaled(1280, 0, 960, 540);
        const QMargins none;
        const QMargins frame(4, 30, 4, 4);
        QTest::newRow("within") << QRect(100, 100, 560, 260) << frame << small
                                << QRect(100, 100, 560, 260);
        QTest::newRow("touching every edge")
            << QRect(4, 30, 1272, 736) << frame << small << QRect(4, 30, 1272, 736);
        QTest::newRow("off the bottom, moved up")
            << QRect(200, 700, 560, 260) << frame << small << QRect(200, 506, 560, 260);
        QTest::newRow("off the right, moved left")
            << QRect(1100, 50, 900, 460) << none << small << QRect(380, 50, 900, 460);
        QTest::newRow("off the top left, moved in")
            << QRect(-50, -10, 560, 260) << frame << small << QRect(4, 30, 560, 260);
        // The framed height of 600 + 34 exceeds 540, so the window shrinks to 540 - 34 = 506. It
        // sits at x 1280 + 4 and y 30, inside its frame.
        QTest::newRow("too tall, shrunk")
            << QRect(300, 100, 560, 600) << frame << scaled << QRect(1284, 30, 560, 506);
        QTest::newRow("too large both ways, the whole screen")
            << QRect(1300, 0, 1200, 700) << none << scaled << scaled;
        // x 100 is off this screen and is brought to 1280. Then 100 + 460 passes 540, so y moves
        // up to 80.
        QTest::newRow("on the screen to the left, brought over")
            << QRect(100, 100, 900, 460) << none << scaled << QRect(1280, 80, 900, 460);
    }
    void fittedGeometry() {
        QFETCH(QRect, geometry);
        QFETCH(QMargins, frame);
        QFETCH(QRect, available);
        QFETCH(QRect, fitted);
        const QRect result = FittedGeometry(geometry, frame, available);
        QCOMPARE(result, fitted);
        // Whatever the row, the result with its frame added must lie within available.
        QVERIFY(available.contains(result.marginsAdded(frame)));
    }

    void screenIsAsConfigured() {
        QCOMPARE(QGuiApplication::screens().size(), 1);
        QScreen *screen = QGuiApplication::primaryScreen();
        // The offscreen config gives device pixels, so the logical size is those divided by the
        // scale.
        QCOMPARE(screen->geometry().size(), g_screen.pixels / g_screen.scale);
        QCOMPARE(screen->devicePixelRatio(), qreal(g_screen.scale));
    }

    // The main window in each corner of the screen, and in its middle: each window it opens lies
    // wholly on the screen, frame and all.
    void windowsStayOnTheScreen_data() {
        QTest::addColumn<Open>("open");
        QTest::newRow("Frames") << Open(&CMatrixDlg::OnFrames);
        QTest::newRow("help") << Open(&CMatrixDlg::OnHelp);
        QTest::newRow("Studio") << Open(&CMatrixDlg::OnStudio);
    }
    void windowsStayOnTheScreen() {
        QFETCH(Open, open);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        for (const Qt::Alignment corner :
             {Qt::AlignLeft | Qt::AlignTop, Qt::AlignRight | Qt::AlignTop,
              Qt::AlignLeft | Qt::AlignBottom, Qt::AlignRight | Qt::AlignBottom,
              Qt::Alignment(Qt::AlignCenter)}) {
            WindowFixture w;
            w.dlg->show();
            QVERIFY(QTest::qWaitForWindowExposed(w.dlg.get()));
            // alignedRect places a rectangle of the main window's frame size into that corner, or
            // the centre, of available.
            const QRect main = QStyle::alignedRect(Qt::LeftToRight, corner,
                                                   w.dlg->frameGeometry().size(), available);
            w.dlg->move(main.topLeft());
            // QTRY_ waits because a move takes effect through window system events.
            QTRY_COMPARE(w.dlg->frameGeometry(), main);
            (w.dlg.get()->*open)();
            // The slot is called through the member pointer, then the window it opened is looked
            // up.
            QWidget *window = Opened(*w.dlg, open);
            QVERIFY(window);
            QVERIFY(QTest::qWaitForWindowExposed(window));
            const QString where =
                QStringLiteral("main window at %1, %2, the window at %3, %4 %5 x %6")
                    .arg(main.x())
                    .arg(main.y())
                    .arg(window->frameGeometry().x())
                    .arg(window->frameGeometry().y())
                    .arg(window->frameGeometry().width())
                    .arg(window->frameGeometry().height());
            // The opened window's whole frame, not just its client area, must lie within
            // available.
            QVERIFY2(available.contains(window->frameGeometry()), qPrintable(where));
        }
    }
};

int main(int argc, char **argv) {
    // --scaled is this program's own; QTest is given the rest.
    std::vector<char *> args(argv, argv + argc);
    // argv is copied so --scaled can be taken out before QApplication and QTest see the arguments.
    const auto scaled = std::find(args.begin(), args.end(), std::string_view("--scaled"));
    if (scaled != args.end()) {
        g_screen = kScaled;
        args.erase(scaled);
    }
    // The config lives in a temporary folder that lasts until main returns, which covers the whole
    // run.
    QTemporaryDir dir;
    const QString config = dir.filePath("screen.json");
    QFile file(config);
    const QByteArray screens =
        QStringLiteral(R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": %1, )"
                       R"("height": %2, "logicalDpi": 96}]})")
            .arg(g_screen.pixels.width())
            .arg(g_screen.pixels.height())
            .toUtf8();
    // If the config cannot be written in full, main returns 1 before any test runs.
    if (!file.open(QIODevice::WriteOnly) || file.write(screens) != screens.size())
        return 1;
    file.close();
    // Both settings are made before the QApplication is built, since that is when the platform and
    // the scale are read.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
    qputenv("QT_SCALE_FACTOR", QByteArray::number(g_screen.scale));
    // count leaves out the trailing null, which is pushed so args.data() ends like argv.
    int count = int(args.size());
    args.push_back(nullptr);
    QApplication app(count, args.data());
    ScreenFitTest test;
    return QTest::qExec(&test, count, args.data());
}
#include "screen_fit_test.moc"
