/*
 * Checks how command-line arguments are parsed and what the main window does with the start file
 * it is given. The parses rows pass argument lists to ParseCommandLine and compare the chosen
 * file, the exit code and the printed text. The other two tests run the real main window through
 * RunWith and read back the shown frame, the fake modal boxes and the dirty flag. initTestCase
 * sets the application name and version first, because the --version row expects both in its text.
 */
#include "core/pattern_file.h"
#include "link/serial_port.h"
#include "tests/support/fake_modals.h"
#include "tests/support/scratch_settings.h"
#include "ui/command_line.h"
#include "ui/matrix_app.h"
#include "ui/matrix_dlg.h"
#include "window_fixture.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QCoreApplication::setApplicationName(kApplicationName);
        QCoreApplication::setApplicationVersion(QStringLiteral("9.8.7"));
    }

    void parses_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("exitCode"); // -1: the window runs
        QTest::addColumn<QString>("text");
        // Only the program name: no file, no exit code and no text, so the window runs with a
        // blank frame.
        QTest::newRow("nothing") << QStringList{"orvane"} << "" << -1 << "";
        QTest::newRow("a file") << QStringList{"orvane", "heart.txt"} << "heart.txt" << -1 << "";
        // After -- every argument counts as a file, so --help here is a file name and nothing is
        // printed.
        QTest::newRow("a file named like an option, after --")
            << QStringList{"orvane", "--", "--help"} << "--help" << -1 << "";
        QTest::newRow("--help") << QStringList{"orvane", "--help"} << "" << 0 << "[FILE]";
        // Help wins over a file given beside it: the file is dropped and the program ends with
        // exit code 0.
        QTest::newRow("-h, with a file")
            << QStringList{"orvane", "x", "-h"} << "" << 0 << "--version";
        QTest::newRow("--version")
            << QStringList{"orvane", "--version"} << "" << 0 << "Orvane 9.8.7\n";
        QTest::newRow("unknown option")
            << QStringList{"orvane", "--frob"} << "" << 1 << "orvane: Unknown option 'frob'.";
        // A second file is an error with exit code 1; neither file is kept.
        QTest::newRow("two files") << QStringList{"orvane", "a", "b"} << "" << 1 << "only one FILE";
    }
    void parses() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, file);
        QFETCH(int, exitCode);
        QFETCH(QString, text);
        const CommandLine line = ParseCommandLine(arguments);
        QCOMPARE(line.file, file);
        // An absent exit code reads as -1, which matches the rows where the window runs.
        QCOMPARE(line.exitCode.value_or(-1), exitCode);
        QVERIFY2(line.text.contains(text), qPrintable(line.text));
        // Text is expected exactly when parsing ends the program, whether with help, the version
        // or an error.
        QCOMPARE(line.text.isEmpty(), exitCode < 0);
    }

    // The file named at start is loaded into the window as LOAD would, and the work is clean.
    void theStartFileIsLoaded() {
        QTemporaryDir dir;
        // Writes Pattern() in the pattern file format into a temporary directory, so the start
        // file holds a known frame.
        const QString path = dir.filePath("pattern");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(FormatPattern(Pattern())));
        file.close();
        const auto [frame, modals, dirty] = RunWith(path);
        QCOMPARE(frame, Pattern());
        QVERIFY(modals.messages.empty());
        QVERIFY(!dirty);
    }

    void aMissingStartFileShowsTheBox() {
        const auto [frame, modals, dirty] = RunWith(QStringLiteral("/nonexistent/pattern"));
        QCOMPARE(modals.messages.size(), size_t(1));
        QCOMPARE(modals.messages[0].text, QStringLiteral("ERROR CAN'T OPEN FILE"));
        QVERIFY(modals.messages[0].details.startsWith("File: /nonexistent/pattern\n"));
        // Nothing was loaded: the frame stays blank and the work is not marked as changed.
        QCOMPARE(frame, DotMatrixFrame());
        QVERIFY(!dirty);
    }

private:
    // Holds what RunWith reads back after the window has closed.
    struct Run {
        DotMatrixFrame frame;
        FakeModals modals;
        bool dirty;
    };
    // Runs the window with startFile and ends it once it has had time to load.
    static Run RunWith(const QString &startFile) {
        // Value-initialised, so dirty is false if the timer finds no dialog.
        Run run{};
        SerialPort port;
        // The timer has to be set before RunMainWindow, because that call blocks until the window
        // ends. After 200 ms inside its event loop, the timer records the dirty flag and only then
        // closes each CMatrixDlg with done(0), which lets RunMainWindow return.
        QTimer::singleShot(200, [&] {
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (auto *dlg = qobject_cast<CMatrixDlg *>(widget)) {
                    run.dirty = dlg->IsDirty();
                    dlg->done(0);
                }
        });
        // The text font is read from the settings at start: from none of the user's.
        const ScratchSettings settings;
        RunMainWindow(run.frame, port, run.modals, startFile);
        return run;
    }
};

QTEST_MAIN(CommandLineTest)
#include "command_line_test.moc"
