// The Text dialog's controls, its preview and the answer they give, without running it.
#include "core/typed_text.h"
#include "labels_fit.h"
#include "media/field_picture.h"
#include "ui/dialogs/text_dlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

namespace {
// A font whose 'A' lights its whole cell, unlike the built-in one's.
Font BlockFont() {
    // Giving every row the same value makes this 'A' differ from the built-in one, so a preview
    // drawn with the wrong font would fail the "the font given" row.
    Font font;
    CellGlyph block;
    block.rows.fill(0x1F);
    font.Set(U'A', block);
    return font;
}

QImage Shown(const QLabel &label) {
    // Converting to one format makes QCOMPARE compare pixels, not storage formats.
    return label.pixmap().toImage().convertToFormat(QImage::Format_RGB32);
}
} // namespace

class TextDlgTest : public QObject {
    Q_OBJECT

private slots:
    void startsEmptyAtTheFirstCellOnTheLeft() {
        TextDlg dialog(Font::BuiltIn(), nullptr);
        // A new dialog answers with empty text and default placement, and its preview is blank.
        QCOMPARE(dialog.Answer().text, QString());
        QCOMPARE(dialog.Answer().placement, TextPlacement{});
        QCOMPARE(dialog.Previewed(), DotMatrixFrame{});
        QVERIFY(LabelsThatDoNotFit(&dialog).isEmpty());
        auto *start = dialog.findChild<QSpinBox *>("start");
        // The spin box counts cells from 1, as the user does; the answer stores the value less one
        // (see placement below).
        QCOMPARE(start->minimum(), 1);
        QCOMPARE(start->maximum(), 8);
    }

    void previewShowsWhatDrawTextDraws_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("startCell"); // as the user counts, from 1
        QTest::addColumn<QString>("alignment");
        QTest::addColumn<bool>("blockFont");
        QTest::newRow("left from the first") << "Hi" << 1 << "left" << false;
        QTest::newRow("left from the sixth") << "Hi" << 6 << "left" << false;
        QTest::newRow("centred, odd room") << "ABC" << 2 << "centre" << false;
        QTest::newRow("right, cut at the last cell") << "Orvane!" << 4 << "right" << false;
        QTest::newRow("a lacking character as '?'") << "A\u4e00" << 1 << "centre" << false;
        QTest::newRow("the font given") << "AB" << 3 << "right" << true;
    }
    void previewShowsWhatDrawTextDraws() {
        QFETCH(QString, text);
        QFETCH(int, startCell);
        QFETCH(QString, alignment);
        QFETCH(bool, blockFont);
        const Font font = blockFont ? BlockFont() : Font::BuiltIn();
        TextDlg dialog(font, nullptr);
        // The controls are found by object name; each alignment radio button is named like the
        // alignment column.
        dialog.findChild<QLineEdit *>("text")->setText(text);
        dialog.findChild<QSpinBox *>("start")->setValue(startCell);
        dialog.findChild<QRadioButton *>(alignment)->setChecked(true);

        // For example, a start cell of 6 becomes index 5.
        const TextPlacement placement{startCell - 1, alignment == "left" ? TextAlignment::Left
                                                     : alignment == "centre"
                                                         ? TextAlignment::Centre
                                                         : TextAlignment::Right};
        QCOMPARE(dialog.Answer().text, text);
        QCOMPARE(dialog.Answer().placement, placement);
        DotMatrixFrame expected;
        // The expected frame comes from DrawText with the same text, font and placement, so the
        // preview must match what drawing the text into a frame would give.
        DrawText(expected, FontText(TextCharacters(text.toStdString()), font), font, placement);
        QCOMPARE(dialog.Previewed(), expected);
        // The label must show exactly the picture that FieldPicture makes of that frame at the
        // default scale.
        QCOMPARE(Shown(*dialog.findChild<QLabel *>("preview")),
                 FieldPicture(expected, true, kDefaultPictureScale));
    }
};

QTEST_MAIN(TextDlgTest)
#include "text_dlg_test.moc"
