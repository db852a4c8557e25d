// The Import image dialog's preview and choices, without running it.
#include "labels_fit.h"
#include "media/field_picture.h"
#include "ui/dialogs/import_image_dlg.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

namespace {
// Builds the path from FIXTURE_DIR, so each test reads its pictures from that folder by plain file
// name.
FittedImage Read(const char *name) {
    return ReadFittedImage(QStringLiteral(FIXTURE_DIR "/") + name);
}

// Reads back the pixmap the "preview" label shows and converts it to RGB32, so that it compares
// pixel for pixel with the image Expected builds.
QImage Preview(const ImportImageDlg &dialog) {
    return dialog.findChild<QLabel *>("preview")->pixmap().toImage().convertToFormat(
        QImage::Format_RGB32);
}

// The dots the dialog should show for the first picture, as the field draws them.
QImage Expected(const FittedImage &image, const ThresholdOptions &options) {
    // Only the first picture counts, so for an animation the preview is expected to show its first
    // frame under the same threshold options.
    return FieldPicture(ThresholdDots(image.pictures.front(), options), true);
}
} // namespace

class ImportImageDlgTest : public QObject {
    Q_OBJECT

private slots:
    // The threshold spin box and slider are expected to stay in step both ways: setting either one
    // moves the other, and each change redraws the preview. The dialog starts at 50 with the
    // default options.
    void previewFollowsThresholdAndInvert() {
        const FittedImage image = Read("field_40x7.png");
        ImportImageDlg dialog(image, nullptr);
        auto *threshold = dialog.findChild<QSpinBox *>("threshold");
        auto *slider = dialog.findChild<QSlider *>("thresholdSlider");
        auto *invert = dialog.findChild<QCheckBox *>("invert");
        QCOMPARE(Preview(dialog), Expected(image, {}));
        QCOMPARE(slider->value(), 50);

        threshold->setValue(20);
        QCOMPARE(slider->value(), 20);
        QVERIFY(Preview(dialog) != Expected(image, {}));
        QCOMPARE(Preview(dialog), Expected(image, {20, false}));
        slider->setValue(80);
        QCOMPARE(threshold->value(), 80);
        QCOMPARE(Preview(dialog), Expected(image, {80, false}));
        invert->setChecked(true);
        QCOMPARE(Preview(dialog), Expected(image, {80, true}));
        // This makes sure invert changes the dots for this picture, so the check before it could
        // not pass on an unchanged preview.
        QVERIFY(Expected(image, {80, true}) != Expected(image, {80, false}));

        // The answer carries the threshold and invert as they were last set. It keeps replace as
        // its default choice.
        const ImportAnswer answer = dialog.Answer();
        QCOMPARE(answer.threshold.thresholdPercent, 80);
        QVERIFY(answer.threshold.invert);
        QVERIFY(!answer.insert);
    }

    // A still and an animation get different labels on the same two radio buttons. The summary
    // label is expected only for the animation.
    void choicesFitTheKindOfImage_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("replace");
        QTest::addColumn<QString>("insert");
        QTest::addColumn<bool>("summary");
        QTest::addRow("still") << "logo.png"
                               << "&Current frame"
                               << "&New frame" << false;
        QTest::addRow("animation") << "bar_3_frames.gif"
                                   << "Re&place the sequence"
                                   << "In&sert after this frame" << true;
    }
    // The dialog is shown so its labels and buttons have real sizes for LabelsThatDoNotFit to
    // measure.
    void choicesFitTheKindOfImage() {
        QFETCH(QString, file);
        QFETCH(QString, replace);
        QFETCH(QString, insert);
        QFETCH(bool, summary);
        const FittedImage image = Read(qPrintable(file));
        ImportImageDlg dialog(image, nullptr);
        dialog.show();
        auto *replaceButton = dialog.findChild<QRadioButton *>("replace");
        auto *insertButton = dialog.findChild<QRadioButton *>("insert");
        QCOMPARE(replaceButton->text(), replace);
        QCOMPARE(insertButton->text(), insert);
        QVERIFY(replaceButton->isChecked());
        QVERIFY(!dialog.Answer().insert);
        insertButton->setChecked(true);
        QVERIFY(dialog.Answer().insert);
        auto *summaryLabel = dialog.findChild<QLabel *>("summary");
        // The summary label is made only for an animation, so for a still findChild returns null.
        QCOMPARE(summaryLabel != nullptr, summary);
        if (summary)
            QVERIFY(summaryLabel->text().contains(QStringLiteral("3 frames")));
        QCOMPARE(LabelsThatDoNotFit(&dialog), QStringList());
    }

    // framesLeftOut set by hand, without a longer file, is expected to show up in the summary's
    // wording.
    void saysWhichFramesWereLeftOut() {
        FittedImage image = Read("bar_3_frames.gif");
        image.framesLeftOut = 7;
        ImportImageDlg dialog(image, nullptr);
        const QString summary = dialog.findChild<QLabel *>("summary")->text();
        QVERIFY2(summary.contains(QStringLiteral("last 7 frames are left out")),
                 qPrintable(summary));

        // A damaged animation that left one picture is told of, though it imports as a still.
        image.pictures.resize(1);
        image.delaysMs.resize(1);
        image.framesLeftOut = 0;
        image.damaged = true;
        ImportImageDlg damaged(image, nullptr);
        const QString told = damaged.findChild<QLabel *>("summary")->text();
        QVERIFY2(told.contains(QStringLiteral("damaged after frame 1: the frames after it")),
                 qPrintable(told));
        // With one picture left, the choices fall back to a still's labels even though the summary
        // still speaks of the damage.
        QCOMPARE(damaged.findChild<QRadioButton *>("replace")->text(),
                 QStringLiteral("&Current frame"));
    }
};

QTEST_MAIN(ImportImageDlgTest)
#include "import_image_dlg_test.moc"
