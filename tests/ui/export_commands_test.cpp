// The exports of the window's menu: the question each asks, the file it writes, and the boxes
// when the file cannot be written.
#include "core/pattern_text.h"
#include "media/field_picture.h"
#include "tests/support/gif_read_back.h"
#include "tests/support/scratch_settings.h"
#include "ui/commands/code_settings.h"
#include "ui/matrix_app.h"
#include "window_fixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Three frames at durations a GIF keeps exactly, drawn in through the window, the middle one
// current.
void ThreeFrames(WindowFixture &w, bool loop) {
    // Every duration is a whole number of hundredths of a second, the unit a GIF stores, so the
    // delays read back can equal these numbers with no rounding.
    const TimedFrame frames[] = {{Pattern(), 100}, {Lettered("GIF"), 250}, {Lettered("ab"), 1000}};
    for (const TimedFrame &frame : frames) {
        // The address comparison skips the insert for the first element, so the window's starting
        // frame takes the first pattern and each later element gets a blank frame inserted before
        // it is drawn, giving exactly three frames.
        if (&frame != frames)
            w.dlg->OnFrameOperation(FrameOperation::InsertBlank);
        w.frame = frame.frame;
        w.dlg->OnDuration(frame.durationMs);
    }
    w.dlg->OnLoop(loop);
    // Stepping back once leaves the middle frame current, which is why the PNG test expects the
    // "GIF" lettering.
    w.dlg->OnFrameOperation(FrameOperation::GoPrevious);
}

// A file that cannot be opened yields an empty array, so a missing export fails the comparison
// instead of stopping the test.
QByteArray Contents(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

using Export = void (CMatrixDlg::*)();

} // namespace

// Each private slot is one test; a slot ending in _data supplies the rows that the slot of the
// same name without the suffix runs once per row.
class ExportCommandsTest : public QObject {
    Q_OBJECT

    // Export Code remembers its choice and Paste reads it, here and not in the user's settings.
    const ScratchSettings m_settings;

private slots:
    // The rows cover the smallest, the default and the largest scale, with Grid both on and off.
    void pngIsTheFieldAtTheChosenScale_data() {
        QTest::addColumn<int>("scale");
        QTest::addColumn<bool>("grid");
        QTest::newRow("smallest, Grid") << kMinPictureScale << true;
        QTest::newRow("the window's, no Grid") << kDefaultPictureScale << false;
        QTest::newRow("largest, Grid") << kMaxPictureScale << true;
    }
    void pngIsTheFieldAtTheChosenScale() {
        QFETCH(int, scale);
        QFETCH(bool, grid);
        QTemporaryDir dir;
        WindowFixture w;
        ThreeFrames(w, false);
        w.dlg->findChild<QCheckBox *>("grid")->setChecked(grid);
        // The fake answers the scale question with the row's scale, then returns this path from
        // the save dialog.
        w.modals.scaleAnswer = scale;
        w.modals.saveAnswer = dir.filePath("field.png");
        w.dlg->OnExportPng();
        QCOMPARE(w.modals.saveFilter, QStringLiteral("PNG image (*.png)"));
        const QImage png(w.modals.saveAnswer);
        // The loaded PNG is converted first, because QImage equality also compares formats and the
        // PNG may load in another one.
        QCOMPARE(png.convertToFormat(QImage::Format_RGB32),
                 FieldPicture(Lettered("GIF"), grid, scale));
        // A successful export shows no box at all.
        QVERIFY(w.modals.messages.empty());
    }

    void pngAtTheWindowsScaleLooksLikeTheWindow() {
        QTemporaryDir dir;
        WindowFixture w;
        w.frame = Pattern();
        w.modals.scaleAnswer = kDefaultPictureScale;
        w.modals.saveAnswer = dir.filePath("field.png");
        w.dlg->OnExportPng();
        const QImage png(w.modals.saveAnswer);
        // The picture is the field as the window shows it, inside a margin of one LED.
        w.dlg->OnTimer();
        // The crop starts one LED pitch in from each edge to skip the margin and takes the field's
        // size, so it lines up with the field's rectangle in the window's grab.
        QCOMPARE(png.copy(QRect(QPoint(kLedPitch, kLedPitch), kFieldRect.size()))
                     .convertToFormat(QImage::Format_RGB32),
                 w.Grab().copy(kFieldRect));
    }

    void gifHoldsEveryFrameWithItsDelayAndTheLoop_data() {
        QTest::addColumn<bool>("grid");
        QTest::addColumn<bool>("loop");
        QTest::addColumn<int>("scale");
        QTest::addColumn<int>("loopCount");
        // Qt reports a GIF that repeats for ever as -1, and one that plays once as 0.
        QTest::newRow("Grid, looping") << true << true << 2 << -1;
        // Three frames played once must read back with a loop count of 0 and pictures at three
        // times the size.
        QTest::newRow("no Grid, played once") << false << false << 3 << 0;
    }
    void gifHoldsEveryFrameWithItsDelayAndTheLoop() {
        QFETCH(bool, grid);
        QFETCH(bool, loop);
        QFETCH(int, scale);
        QFETCH(int, loopCount);
        QTemporaryDir dir;
        WindowFixture w;
        ThreeFrames(w, loop);
        w.dlg->findChild<QCheckBox *>("grid")->setChecked(grid);
        w.modals.scaleAnswer = scale;
        w.modals.saveAnswer = dir.filePath("frames.gif");
        w.dlg->OnExportGif();
        QCOMPARE(w.modals.saveFilter, QStringLiteral("GIF animation (*.gif)"));
        QVERIFY(w.modals.messages.empty());

        // The bytes are decoded by the test's own reader, which gives every picture, delay and
        // loop count, not just the first picture.
        const GifReadBack back = ReadGif(Contents(w.modals.saveAnswer));
        QCOMPARE(back.pictures.size(), 3);
        QCOMPARE(back.loopCount, loopCount);
        const Sequence &sequence = w.dlg->CurrentSequence();
        // Pictures and delays are compared in sequence order; for example, index 1 must hold the
        // "GIF" lettering with a delay of 250.
        for (std::size_t i = 0; i < sequence.Count(); ++i) {
            QCOMPARE(back.delays[int(i)], sequence.At(i).durationMs);
            QCOMPARE(back.pictures[int(i)], FieldPicture(sequence.At(i).frame, grid, scale));
        }
    }

    // The LED look drawn at any scale stays within a GIF's 256 colours.
    void gifOfTheFieldIsMadeAtEveryScale() {
        QTemporaryDir dir;
        WindowFixture w;
        w.frame = Pattern();
        // Every scale from the minimum to the maximum inclusive is tried with both Grid settings.
        // Each export gets its own file named after its label, so no export overwrites an earlier
        // one, and the label names the failing case.
        for (const bool grid : {true, false}) {
            w.dlg->findChild<QCheckBox *>("grid")->setChecked(grid);
            for (int scale = kMinPictureScale; scale <= kMaxPictureScale; ++scale) {
                const QString label = QStringLiteral("scale %1, grid %2").arg(scale).arg(grid);
                w.modals.scaleAnswer = scale;
                w.modals.saveAnswer = dir.filePath(QStringLiteral("%1.gif").arg(label));
                w.dlg->OnExportGif();
                QVERIFY2(w.modals.messages.empty(), qPrintable(label));
                // Naming the format makes QImage read the file as a GIF; only its first picture is
                // loaded, which is enough for this one-frame field.
                QCOMPARE(QImage(w.modals.saveAnswer, "gif").convertToFormat(QImage::Format_RGB32),
                         FieldPicture(Pattern(), grid, scale));
            }
        }
    }

    // Each row carries a member-function pointer, so one test body runs either export.
    void cellsApartReachTheExport_data() {
        QTest::addColumn<Export>("run");
        QTest::addColumn<int>("scale");
        QTest::newRow("PNG") << &CMatrixDlg::OnExportPng << 3;
        QTest::newRow("GIF") << &CMatrixDlg::OnExportGif << 4;
    }
    void cellsApartReachTheExport() {
        QFETCH(Export, run);
        QFETCH(int, scale);
        QTemporaryDir dir;
        WindowFixture w;
        ThreeFrames(w, false);
        w.modals.scaleAnswer = scale;
        // The fake answers yes when the export asks whether to draw the cells apart.
        w.modals.cellsApartAnswer = true;
        // The name has no extension, so QImage below has to tell PNG from GIF by the file's
        // content.
        w.modals.saveAnswer = dir.filePath("apart");
        (w.dlg.get()->*run)();
        QVERIFY(w.modals.messages.empty());
        // The current frame, the first of the GIF's.
        const QImage picture = QImage(w.modals.saveAnswer).convertToFormat(QImage::Format_RGB32);
        // The size grows linearly with the scale: the PNG row at scale 3 expects 147 by 27, and
        // the GIF row at scale 4 expects 196 by 36.
        QCOMPARE(picture.size(), QSize(49 * scale, 9 * scale));
        const Sequence &sequence = w.dlg->CurrentSequence();
        // The PNG draws the current frame, the middle one. QImage reads only the GIF's first
        // picture, which is frame 0.
        const bool png = run == &CMatrixDlg::OnExportPng;
        QCOMPARE(picture,
                 FieldPicture(sequence.At(png ? sequence.Current() : 0).frame,
                              w.dlg->findChild<QCheckBox *>("grid")->isChecked(), scale, true));
    }

    // Each language in its own kind of file, written as the dialog chose; the choice is
    // remembered and offered the next time.
    void codeIsWrittenAsChosenAndTheChoiceRemembered_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("filter");
        QTest::newRow("C") << int(CodeLanguage::C) << "C source (*.c *.h)";
        QTest::newRow("Arduino") << int(CodeLanguage::Arduino) << "C header (*.h)";
        QTest::newRow("Python") << int(CodeLanguage::Python) << "Python module (*.py)";
        QTest::newRow("JSON") << int(CodeLanguage::Json) << "JSON (*.json)";
        QTest::newRow("binary") << int(CodeLanguage::Binary) << "Binary file (*.bin)";
    }
    void codeIsWrittenAsChosenAndTheChoiceRemembered() {
        QFETCH(int, language);
        QFETCH(QString, filter);
        QTemporaryDir dir;
        WindowFixture w;
        ThreeFrames(w, true);
        // The choice remembered before this export is what the code dialog must open with.
        const CodeChoice before = LastCodeChoice();
        CodeChoice chosen;
        // The layout is fixed and only the language changes from row to row, so every difference
        // between rows comes from the language.
        chosen.layout = {CodeOrientation::Rows, true, false, true, 32, CodeBase::Binary,
                         CodeLanguage(language)};
        chosen.name = QStringLiteral("logo");
        w.modals.codeAnswer = chosen;
        w.modals.saveAnswer = dir.filePath("frames");
        w.dlg->OnExportCode();
        // codeStarts records the choice each code dialog opened with; exactly one dialog opened
        // here.
        QCOMPARE(w.modals.codeStarts, std::vector<CodeChoice>{before});
        QCOMPARE(w.modals.saveFilter, filter);
        QVERIFY(w.modals.messages.empty());
        const std::string code = Contents(w.modals.saveAnswer).toStdString();
        // The file must equal, byte for byte, what FormatCode gives for the same sequence, layout
        // and name.
        QCOMPARE(code, FormatCode(w.dlg->CurrentSequence(), chosen.layout, "logo").value());
        // Text languages must also parse back into the same frames; the binary file skips the
        // parsing check.
        if (chosen.layout.language != CodeLanguage::Binary) {
            const auto parsed = ParseCode(code, chosen.layout).sequence;
            QVERIFY(parsed);
            QVERIFY(parsed->SameFrames(w.dlg->CurrentSequence()));
        }

        QCOMPARE(LastCodeChoice(), chosen);
        // With no answer set, the code dialog is cancelled; it must still have opened with the
        // choice just made.
        w.modals.codeAnswer.reset();
        w.dlg->OnExportCode();
        QCOMPARE(w.modals.codeStarts.back(), chosen);
        QCOMPARE(LastCodeChoice(), chosen); // a cancel forgets nothing
    }

    // Before any choice, the default layout writes the C export of earlier versions.
    void codeStartsAsTheCExport() {
        // Clearing the stored settings leaves LastCodeChoice nothing remembered, so the dialog
        // opens with a default CodeChoice.
        QSettings(kApplicationName, QStringLiteral("orvane")).clear(); // nothing remembered
        QTemporaryDir dir;
        WindowFixture w;
        ThreeFrames(w, false);
        w.modals.codeAnswer = CodeChoice{};
        w.modals.saveAnswer = dir.filePath("frames.c");
        w.dlg->OnExportCode();
        QCOMPARE(w.modals.codeStarts, std::vector<CodeChoice>{CodeChoice{}});
        // The default choice writes exactly the C sequence output with the default array name.
        QCOMPARE(Contents(w.modals.saveAnswer).toStdString(),
                 FormatCSequence(w.dlg->CurrentSequence(), kDefaultCArrayName).value());
    }

    void cancelAtEitherQuestionWritesNothing_data() {
        QTest::addColumn<Export>("run");
        QTest::addColumn<bool>("atFile"); // the save dialog is cancelled, not the first question
        QTest::newRow("PNG scale") << &CMatrixDlg::OnExportPng << false;
        QTest::newRow("PNG file") << &CMatrixDlg::OnExportPng << true;
        QTest::newRow("GIF scale") << &CMatrixDlg::OnExportGif << false;
        QTest::newRow("GIF file") << &CMatrixDlg::OnExportGif << true;
        QTest::newRow("code choice") << &CMatrixDlg::OnExportCode << false;
        QTest::newRow("code file") << &CMatrixDlg::OnExportCode << true;
    }
    void cancelAtEitherQuestionWritesNothing() {
        QFETCH(Export, run);
        QFETCH(bool, atFile);
        QTemporaryDir dir;
        WindowFixture w;
        w.frame = Pattern();
        // Both first answers are set because the row may run any of the three exports; then only
        // the save dialog, with no answer, cancels. Otherwise the first question has no answer and
        // cancels.
        if (atFile) {
            w.modals.scaleAnswer = kDefaultPictureScale;
            w.modals.codeAnswer = CodeChoice{};
        } else {
            w.modals.saveAnswer = dir.filePath("export"); // never asked for
        }
        (w.dlg.get()->*run)();
        // Each export asks exactly one first question: the scale for PNG and GIF, or the code
        // choice for code. So the two counts add up to 1.
        QCOMPARE(w.modals.scaleAsked + int(w.modals.codeStarts.size()), 1);
        QCOMPARE(w.modals.saveAsked, atFile ? 1 : 0);
        // Whichever question was cancelled, nothing may appear in the folder.
        QVERIFY(QDir(dir.path()).isEmpty());
        QVERIFY(w.modals.messages.empty());
    }

    // The GIF is made under a progress dialog that hears of every frame; its Cancel, part-way,
    // writes nothing and asks for no file.
    void gifIsMadeUnderProgressAndCancelStopsIt() {
        QTemporaryDir dir;
        WindowFixture w;
        ThreeFrames(w, false);
        w.modals.scaleAnswer = kDefaultPictureScale;
        w.modals.saveAnswer = dir.filePath("frames.gif");
        w.modals.progressBeforeCancel = 1;
        w.dlg->OnExportGif();
        QCOMPARE(w.modals.progressLabels, std::vector<QString>{"Making the GIF animation..."});
        // Each report is the fraction of three frames made so far. Cancelling during the run stops
        // the reports at 2/3, before 1.0 is reached.
        QCOMPARE(w.modals.progressTold, (std::vector<double>{1.0 / 3, 2.0 / 3}));
        // The file is asked for only after the GIF is made, so a cancelled run never opens the
        // save dialog.
        QCOMPARE(w.modals.saveAsked, 0);
        QVERIFY(QDir(dir.path()).isEmpty());
        QVERIFY(w.modals.messages.empty());

        // Clearing the cancel and the recorded reports lets the second run go to the end and
        // report all three fractions.
        w.modals.progressBeforeCancel.reset();
        w.modals.progressTold.clear();
        w.dlg->OnExportGif();
        QCOMPARE(w.modals.progressTold, (std::vector<double>{1.0 / 3, 2.0 / 3, 1.0}));
        // The path set before the cancelled run is still the save answer, so the finished GIF is
        // read from there.
        QCOMPARE(ReadGif(Contents(w.modals.saveAnswer)).pictures.size(), 3);
    }

    void aFileThatCannotBeWrittenGivesTheBox_data() {
        QTest::addColumn<Export>("run");
        QTest::newRow("PNG") << &CMatrixDlg::OnExportPng;
        QTest::newRow("GIF") << &CMatrixDlg::OnExportGif;
        QTest::newRow("code") << &CMatrixDlg::OnExportCode;
    }
    void aFileThatCannotBeWrittenGivesTheBox() {
        QFETCH(Export, run);
        WindowFixture w;
        w.frame = Pattern();
        w.modals.scaleAnswer = kDefaultPictureScale;
        // Both first answers are set so that whichever export the row runs gets past its first
        // question to the write.
        w.modals.codeAnswer = CodeChoice{};
        // /dev/full accepts opening, but every write fails for lack of space, so this path
        // exercises the write error rather than the open error.
        w.modals.saveAnswer = QStringLiteral("/dev/full");
        (w.dlg.get()->*run)();
        QCOMPARE(w.modals.messages.size(), size_t(1));
        QCOMPARE(w.modals.messages[0].text, QStringLiteral("ERROR CAN'T WRITE FILE"));
        // The box's details must name the path that failed.
        QVERIFY(w.modals.messages[0].details.contains(QStringLiteral("/dev/full")));
    }
};

// QTEST_MAIN makes the main function that runs every test slot. The moc include is needed because
// the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(ExportCommandsTest)
#include "export_commands_test.moc"
