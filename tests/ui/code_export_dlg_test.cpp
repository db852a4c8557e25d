// The Export Code dialog's choices and preview, without running it.
#include "core/transforms.h"
#include "ui/dialogs/code_export_dlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

namespace {

// Builds a two-frame sequence: the first frame has only the dot at (0, 0) set, with 500 as its
// second value, and the second frame is empty, with 10.
Sequence TwoFrames() {
    DotMatrixFrame corner;
    SetPictureDot(corner, 0, 0, 1);
    return Sequence({{corner, 500}, {DotMatrixFrame{}, 10}});
}

// Reads the text of the child widget named "preview", so renaming that widget in the dialog breaks
// every check that uses this helper.
QString Preview(const CodeExportDlg &dialog) {
    return dialog.findChild<QPlainTextEdit *>("preview")->toPlainText();
}

} // namespace

class CodeExportDlgTest : public QObject {
    Q_OBJECT

private slots:
    // Each control changes the answer as it says, and the preview shows the code of the answer
    // at once.
    void previewFollowsEveryChoice() {
        const Sequence sequence = TwoFrames();
        // CodeChoice{} gives the default start, and the dialog has no parent widget.
        CodeExportDlg dialog(sequence, CodeChoice{}, nullptr);
        QCOMPARE(Preview(dialog).split('\n').first(),
                 QStringLiteral("/* Orvane sequence: 2 frames of 8 cells x 5 columns, row 0 in "
                                "bit 7 ... row 6 in bit 1 */"));
        // Even the default preview holds exactly kPreviewLines lines.
        QCOMPARE(Preview(dialog).split('\n').size(), CodeExportDlg::kPreviewLines);

        // Starts from the default layout and takes every step's change in turn, so each check
        // compares the whole layout built up so far.
        CodeLayout expected;
        // Each row names a combo box by object name, the index to pick in it, and the change that
        // pick should make to the layout.
        const struct {
            const char *control;
            int index;
            void (*change)(CodeLayout &);
        } steps[] = {
            {"orientation", 1, [](CodeLayout &l) { l.orientation = CodeOrientation::Rows; }},
            {"vertical", 1, [](CodeLayout &l) { l.fromBottom = true; }},
            {"horizontal", 1, [](CodeLayout &l) { l.fromRight = true; }},
            {"bitOrder", 1, [](CodeLayout &l) { l.lsbFirst = true; }},
            {"word", 2, [](CodeLayout &l) { l.wordBits = 32; }},
            {"base", 1, [](CodeLayout &l) { l.base = CodeBase::Decimal; }},
            {"language", 2, [](CodeLayout &l) { l.language = CodeLanguage::Python; }},
            {"language", 3, [](CodeLayout &l) { l.language = CodeLanguage::Json; }},
            {"base", 2, [](CodeLayout &l) { l.base = CodeBase::Binary; }},
            {"language", 1, [](CodeLayout &l) { l.language = CodeLanguage::Arduino; }},
        };
        // Order matters because changes add up and every pick must alter the preview; "language"
        // and "base" are each picked more than once for this reason.
        for (const auto &step : steps) {
            const QString before = Preview(dialog);
            dialog.findChild<QComboBox *>(step.control)->setCurrentIndex(step.index);
            step.change(expected);
            QCOMPARE(dialog.Answer().layout, expected);
            QVERIFY2(Preview(dialog) != before, step.control);
            // Untouched, the name field gives the default array name "orvane_pattern".
            QCOMPARE(Preview(dialog), CodePreview(sequence, expected, "orvane_pattern",
                                                  CodeExportDlg::kPreviewLines));
        }
        dialog.findChild<QLineEdit *>("name")->setText(QStringLiteral("logo"));
        QCOMPARE(dialog.Answer().name, QStringLiteral("logo"));
        // After the loop the layout is Arduino with 32-bit words, so the renamed array is uint32_t
        // with PROGMEM, sized 2 frames by 14 words.
        QVERIFY(Preview(dialog).contains(QStringLiteral("const uint32_t logo[2][14] PROGMEM")));
    }

    void startsAsItIsGivenAndShowsBinaryAsBytes() {
        CodeChoice start;
        start.layout.language = CodeLanguage::Binary;
        start.layout.orientation = CodeOrientation::Rows;
        start.layout.wordBits = 16;
        start.name = QStringLiteral("kept");
        const Sequence sequence = TwoFrames();
        CodeExportDlg dialog(sequence, start, nullptr);
        // Before any control is touched, the answer equals the choice it was given.
        QCOMPARE(dialog.Answer(), start);
        // Word 0 is 0x8000, least significant byte first; 2 frames of 21 words of 2 bytes.
        const QStringList lines = Preview(dialog).split('\n');
        // 21 words of 2 bytes make 42 bytes per frame, 84 in all, shown 16 per line; the first
        // line is word 0 as "00 80" followed by 14 zero bytes.
        QCOMPARE(lines.first(), QStringLiteral("00000000  00 80") + QString(" 00").repeated(14));
        QCOMPARE(lines.size(), 6);
        // 84 bytes fill five lines of 16, which leaves 4 bytes on a sixth line at offset 0x50
        // (80).
        QCOMPARE(lines.last(), QStringLiteral("00000050  00 00 00 00"));
        QVERIFY(!dialog.findChild<QLineEdit *>("name")->isEnabled());
    }
};

// The moc include below is needed because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(CodeExportDlgTest)
#include "code_export_dlg_test.moc"
