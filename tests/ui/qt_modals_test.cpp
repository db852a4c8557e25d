// The real dialogs behind the modal seam, answered from the event loop as a user would.
#include "core/typed_text.h"
#include "labels_fit.h"
#include "ui/dialogs/about_dlg.h"
#include "ui/dialogs/code_export_dlg.h"
#include "ui/dialogs/import_image_dlg.h"
#include "ui/dialogs/qt_modals.h"
#include "ui/dialogs/scrolling_text_dlg.h"
#include "ui/dialogs/text_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

// Runs answer on the next modal window to open other than `open` (one already open), from the
// event loop.
void WhenModalOpens(std::function<void(QWidget *)> answer, QWidget *open = nullptr) {
    // The timer lives on the heap and polls every 10 ms, because the caller's next step blocks
    // inside a modal loop, and only timers and events still run there. The timer removes itself
    // once it has answered a window.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, answer, open] {
        // A tick passes over the window when no modal is up, when the modal is the `open` window
        // the caller is already inside, or when it is not yet visible. A nested watcher therefore
        // waits for the box that opens over `open`, not for `open` itself.
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == open || !modal->isVisible())
            return;
        // Stopping comes before answer runs, since answer may spin its own modal loop and a live
        // timer would answer again. The timer uses deleteLater because it is inside its own
        // timeout handler.
        timer->stop();
        timer->deleteLater();
        answer(modal);
    });
    timer->start(10);
}

// Creates an empty file at path by opening it for writing. The file closes when `file` leaves
// scope.
void Touch(const QString &path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// Used only on windows already known to be message boxes, to find the standard button to click.
QAbstractButton *ButtonOf(QWidget *box, QMessageBox::StandardButton which) {
    return qobject_cast<QMessageBox *>(box)->button(which);
}

} // namespace

// Each slot arms WhenModalOpens with its checks and an answer, then makes the blocking QtModals
// call. The answer runs inside that call's modal loop, and the slot checks the returned value
// after the dialog closes. Lambdas capture the slot's locals by reference, which holds because the
// call returns before the slot does.
class QtModalsTest : public QObject {
    Q_OBJECT

private slots:
    void openDialogTakesOnlyAnExistingFile() {
        QTemporaryDir dir;
        Touch(dir.filePath("pattern"));
        QWidget owner;
        QtModals modals;
        bool refused = false;
        WhenModalOpens([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            QVERIFY(dialog);
            QCOMPARE(dialog->parentWidget(), &owner);
            QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
            QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
            QCOMPARE(dialog->nameFilters(), QStringList{"*.* (*)"});
            // The name field is reached by its object name, "fileNameEdit", inside the file
            // dialog.
            QCOMPARE(dialog->findChild<QLineEdit *>("fileNameEdit")->text(), QStringLiteral("*.*"));
            QCOMPARE(dialog->directory().absolutePath(), dir.path());
            QVERIFY(LabelsThatDoNotFit(dialog).isEmpty());
            // A name that does not exist is refused with a box, and the dialog stays.
            WhenModalOpens(
                [&](QWidget *box) {
                    refused = true;
                    box->close();
                },
                dialog);
            // The box watcher is armed before this accept and has the file dialog as `open`. It
            // answers only the refusal box that opens over the dialog.
            dialog->selectFile(QStringLiteral("missing"));
            // QFileDialog's accept is not public, so it is called through QDialog. Virtual
            // dispatch still reaches the file dialog's own accept, which checks the name.
            static_cast<QDialog *>(dialog)->accept(); // as the dialog's Open or Save button
            // The box has been closed by the nested answer before accept returns. Still visible
            // means the missing name was refused.
            QVERIFY(dialog->isVisible());
            dialog->selectFile(QStringLiteral("pattern"));
            static_cast<QDialog *>(dialog)->accept(); // as the dialog's Open or Save button
        });
        // The start is the folder with a trailing slash and no name. The dialog opens in dir and
        // puts "*.*" in the name field, as checked above.
        QCOMPARE(modals.OpenFileName(&owner, dir.path() + '/'), dir.filePath("pattern"));
        // Only the nested answer sets refused, so this shows the box really opened.
        QVERIFY(refused);
    }

    void saveDialogAsksBeforeItReplacesAFile() {
        QTemporaryDir dir;
        Touch(dir.filePath("old"));
        QWidget owner;
        QtModals modals;
        QStringList questions;
        WhenModalOpens([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            QVERIFY(dialog);
            QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
            QCOMPARE(dialog->nameFilters(), QStringList{"PNG image (*.png)"});
            // It offers the file it was given, in that file's folder.
            QCOMPARE(dialog->directory().absolutePath(), dir.path());
            QCOMPARE(dialog->findChild<QLineEdit *>("fileNameEdit")->text(), QStringLiteral("old"));
            // No keeps the dialog open; Yes replaces.
            for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
                // Each pass arms a fresh watcher before accept, because a watcher removes itself
                // after one answer. The No pass leaves the dialog open, and the Yes pass lets it
                // close with the name.
                WhenModalOpens(
                    [&, answer](QWidget *box) {
                        // The question text is kept so its count and wording can be checked after
                        // the call returns.
                        questions.append(qobject_cast<QMessageBox *>(box)->text());
                        ButtonOf(box, answer)->click();
                    },
                    dialog);
                static_cast<QDialog *>(dialog)->accept(); // as the dialog's Open or Save button
            }
        });
        // The start path "old" sets both the folder and the offered name.
        QCOMPARE(modals.SaveFileName(&owner, QStringLiteral("PNG image (*.png)"), QString(),
                                     dir.filePath("old")),
                 dir.filePath("old"));
        // Two questions show that the No answer kept the dialog open for a second accept.
        QCOMPARE(questions.size(), 2);
        QVERIFY2(questions[0].contains(QStringLiteral("old")), qPrintable(questions[0]));
    }

    // The enums travel as int columns and are cast back in the test. Each row pairs a MessageIcon
    // with the icon the box must show.
    void messageBoxesCarryTheNameTheIconAndTheDetails_data() {
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("shown");
        QTest::newRow("none") << int(MessageIcon::None) << int(QMessageBox::NoIcon);
        QTest::newRow("information")
            << int(MessageIcon::Information) << int(QMessageBox::Information);
        QTest::newRow("warning") << int(MessageIcon::Warning) << int(QMessageBox::Warning);
    }
    // For every icon, the title, the text, the informative details and the lone OK button must be
    // the same.
    void messageBoxesCarryTheNameTheIconAndTheDetails() {
        QFETCH(int, icon);
        QFETCH(int, shown);
        QWidget owner;
        QtModals modals;
        bool answered = false;
        WhenModalOpens([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box);
            QCOMPARE(box->parentWidget(), &owner);
            QCOMPARE(box->windowTitle(), QStringLiteral("Orvane"));
            QCOMPARE(int(box->icon()), shown);
            QCOMPARE(box->text(), QStringLiteral("ERROR CAN'T OPEN FILE"));
            QCOMPARE(box->informativeText(), QStringLiteral("File: /x\nReason: gone"));
            QCOMPARE(box->standardButtons(), QMessageBox::Ok);
            QVERIFY(LabelsThatDoNotFit(box).isEmpty());
            answered = true;
            // Clicking OK ends ShowMessage's modal loop. answered then shows the checks above ran.
            box->button(QMessageBox::Ok)->click();
        });
        modals.ShowMessage(&owner, QStringLiteral("ERROR CAN'T OPEN FILE"), MessageIcon(icon),
                           QStringLiteral("File: /x\nReason: gone"));
        QVERIFY(answered);
    }

    // The Escape row shows that dismissing the box without a button counts as Cancel.
    void unsavedQuestionOffersSaveDiscardAndCancel_data() {
        QTest::addColumn<int>("button"); // 0 for Escape
        QTest::addColumn<int>("choice");
        QTest::newRow("Save") << int(QMessageBox::Save) << int(UnsavedChoice::Save);
        QTest::newRow("Discard") << int(QMessageBox::Discard) << int(UnsavedChoice::Discard);
        QTest::newRow("Cancel") << int(QMessageBox::Cancel) << int(UnsavedChoice::Cancel);
        QTest::newRow("Escape") << 0 << int(UnsavedChoice::Cancel);
    }
    void unsavedQuestionOffersSaveDiscardAndCancel() {
        QFETCH(int, button);
        QFETCH(int, choice);
        QWidget owner;
        QtModals modals;
        WhenModalOpens([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            QVERIFY(box);
            QCOMPARE(box->windowTitle(), QStringLiteral("Orvane"));
            QCOMPARE(box->icon(), QMessageBox::Warning);
            QCOMPARE(box->standardButtons(),
                     QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
            // Save is the default button, the one Enter presses.
            QCOMPARE(box->defaultButton(), box->button(QMessageBox::Save));
            QVERIFY(LabelsThatDoNotFit(box).isEmpty());
            // A button of 0 marks the Escape row.
            if (button == 0)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                ButtonOf(box, QMessageBox::StandardButton(button))->click();
        });
        QCOMPARE(int(modals.AskUnsavedChanges(&owner)), choice);
    }

    void textFieldRefusesANinthCharacter() {
        QWidget owner;
        QtModals modals;
        WhenModalOpens([&](QWidget *modal) {
            auto *dialog = qobject_cast<TextDlg *>(modal);
            QVERIFY(dialog);
            QVERIFY(LabelsThatDoNotFit(dialog).isEmpty());
            auto *edit = dialog->findChild<QLineEdit *>("text");
            // Nine letters are typed and the ninth is dropped.
            QTest::keyClicks(edit, QStringLiteral("abcdefghi"));
            QCOMPARE(edit->text(), QStringLiteral("abcdefgh"));
            // Eight characters that take more UTF-16 units than eight are taken whole.
            edit->clear();
            // The first code point takes two UTF-16 units, and e with U+0301 is one character of
            // two code points. These eight characters are therefore ten UTF-16 units, while
            // TextCharacters counts 8.
            edit->insert(QString::fromUtf8("\U0001F600e\u0301abcdef"));
            QCOMPARE(TextCharacters(edit->text().toStdString()).size(), std::size_t(8));
            // A ninth character is refused even though the count of UTF-16 units would leave room.
            edit->insert(QStringLiteral("x"));
            QCOMPARE(TextCharacters(edit->text().toStdString()).size(), std::size_t(8));
            // The start spin box counts from one: 3 here comes back as placement 2.
            dialog->findChild<QSpinBox *>("start")->setValue(3);
            dialog->findChild<QRadioButton *>("right")->setChecked(true);
            dialog->accept();
        });
        const auto answer = modals.AskText(&owner, Font::BuiltIn());
        QVERIFY(answer);
        QCOMPARE(answer->text, QString::fromUtf8("\U0001F600e\u0301abcdef"));
        QCOMPARE(answer->placement, (TextPlacement{2, TextAlignment::Right}));
        // Escape rejects the dialog, so AskText gives no answer.
        WhenModalOpens([](QWidget *modal) { QTest::keyClick(modal, Qt::Key_Escape); });
        QVERIFY(!modals.AskText(&owner, Font::BuiltIn()));
    }

    void scaleIsAskedFromOneToTwentyPixelsPerDot() {
        QWidget owner;
        QtModals modals;
        WhenModalOpens([&](QWidget *modal) {
            auto *dialog = qobject_cast<QInputDialog *>(modal);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Orvane"));
            QCOMPARE(dialog->intValue(), 10);
            QCOMPARE(dialog->intMinimum(), 1);
            QCOMPARE(dialog->intMaximum(), 20);
            QVERIFY(LabelsThatDoNotFit(dialog).isEmpty());
            // setIntValue clamps into the 1..20 range, so 25 reads back as 20.
            dialog->setIntValue(25); // clamped into range
            QCOMPARE(dialog->intValue(), 20);
            dialog->setIntValue(3);
            dialog->accept();
        });
        const auto picture = modals.AskPicture(&owner);
        QVERIFY(picture);
        QCOMPARE(picture->scale, 3);
        // cellsApart stays off when the check box is not touched.
        QVERIFY(!picture->cellsApart);
        WhenModalOpens([](QWidget *modal) { QTest::keyClick(modal, Qt::Key_Escape); });
        QVERIFY(!modals.AskPicture(&owner));
    }

    // Off at first, so that the export is the window's field unless the user asks; between the
    // field and the buttons.
    void pictureDialogAsksWhetherTheCellsStandApart() {
        QWidget owner;
        QtModals modals;
        WhenModalOpens([&](QWidget *modal) {
            auto *apart = modal->findChild<QCheckBox *>("cellsApart");
            QVERIFY(apart);
            // The guard rejects the dialog on any way out of the lambda. A failed QVERIFY, which
            // returns early, still ends AskPicture's loop instead of leaving the test waiting.
            const auto closeLeftOpen = qScopeGuard([modal] {
                if (modal->isVisible())
                    qobject_cast<QDialog *>(modal)->reject();
            });
            QVERIFY(apart->isVisible());
            QVERIFY(!apart->isChecked());
            QVERIFY(LabelsThatDoNotFit(modal).isEmpty());
            // Positions are compared in the dialog's own coordinates. The spin box must lie above
            // the check box and the button box below it.
            const int y = apart->mapTo(modal, QPoint()).y();
            QVERIFY(modal->findChild<QSpinBox *>()->mapTo(modal, QPoint()).y() < y);
            QVERIFY(y < modal->findChild<QDialogButtonBox *>()->mapTo(modal, QPoint()).y());
            QTest::mouseClick(apart, Qt::LeftButton);
            QVERIFY(apart->isChecked());
            qobject_cast<QDialog *>(modal)->accept();
        });
        const auto picture = modals.AskPicture(&owner);
        QVERIFY(picture);
        // Accepting without touching the spin box gives kDefaultPictureScale.
        QCOMPARE(picture->scale, kDefaultPictureScale);
        QVERIFY(picture->cellsApart);
    }

    // The Export Code dialog offers the choice it is given and takes only a name the language
    // allows; the reason shows while OK is off.
    void codeExportDialogTakesOnlyANameTheLanguageAllows() {
        QWidget owner;
        QtModals modals;
        CodeChoice start;
        start.layout.language = CodeLanguage::Python;
        start.layout.wordBits = 16;
        start.name = QStringLiteral("logo");
        WhenModalOpens([&](QWidget *modal) {
            auto *dialog = qobject_cast<CodeExportDlg *>(modal);
            QVERIFY(dialog);
            // A failed check leaves the dialog open otherwise, and the test waiting on it.
            const auto closeLeftOpen = qScopeGuard([dialog] {
                if (dialog->isVisible())
                    dialog->reject();
            });
            // Before any edit, Answer equals the start choice, so the language, the word bits and
            // the name given are what the dialog shows.
            QCOMPARE(dialog->Answer(), start);
            auto *edit = dialog->findChild<QLineEdit *>("name");
            auto *problem = dialog->findChild<QLabel *>("nameProblem");
            QAbstractButton *ok =
                dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
            QVERIFY(ok->isEnabled());
            QVERIFY(!problem->isVisible());
            // With Python as the language, each of these names must turn OK off and show the
            // reason.
            for (const char *bad : {"", "2logo", "int", "a-b", "my logo", "caf\u00e9", "lambda"}) {
                edit->setText(QString::fromUtf8(bad));
                QVERIFY2(!ok->isEnabled(), bad);
                QVERIFY2(problem->isVisible(), bad);   // the reason is shown
                // Return in the edit would accept the dialog if OK were on. With OK off, the
                // dialog stays.
                QTest::keyClick(edit, Qt::Key_Return); // refused: the dialog stays
                QVERIFY(dialog->isVisible());
                // QTRY_ keeps the event loop running until the layout has made room around the
                // newly shown reason, or times out.
                QTRY_VERIFY2(LabelsThatDoNotFit(dialog).isEmpty(),
                             qPrintable(LabelsThatDoNotFit(dialog).join(" / ")));
            }
            // A Python keyword is a good name in C.
            dialog->findChild<QComboBox *>("language")->setCurrentIndex(0);
            // The edit still holds "lambda", and OK comes back on as soon as index 0 is chosen.
            // The expected answer below shows this entry is C.
            QVERIFY(ok->isEnabled());
            edit->clear();
            QTest::keyClicks(edit, QStringLiteral("logo_2"));
            QVERIFY(ok->isEnabled());
            QVERIFY(!problem->isVisible());
            // Return with OK on accepts, and AskCodeExport returns the answer.
            QTest::keyClick(edit, Qt::Key_Return);
        });
        // A default Sequence is passed. The expected answer is start with only the language and
        // the name changed, so wordBits 16 carries over.
        const Sequence sequence;
        CodeChoice expected = start;
        expected.layout.language = CodeLanguage::C;
        expected.name = QStringLiteral("logo_2");
        QCOMPARE(modals.AskCodeExport(&owner, sequence, start), expected);
        WhenModalOpens([](QWidget *modal) { QTest::keyClick(modal, Qt::Key_Escape); });
        // Escape gives std::nullopt.
        QCOMPARE(modals.AskCodeExport(&owner, sequence, start), std::nullopt);
    }

    void imageOpenDialogListsImagesThenEveryFile() {
        QWidget owner;
        QtModals modals;
        const QString filter = QStringLiteral("Images (*.png *.gif);;All files (*)");
        WhenModalOpens([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            QVERIFY(dialog);
            // The ";;" separated filter string becomes two name filters, in the order given.
            QCOMPARE(dialog->nameFilters(), (QStringList{"Images (*.png *.gif)", "All files (*)"}));
            // "*.*" is LOAD's own start.
            QCOMPARE(dialog->findChild<QLineEdit *>("fileNameEdit")->text(), QString());
            dialog->reject();
        });
        // Rejecting gives an empty string.
        QCOMPARE(modals.OpenFileName(&owner, QString(), filter), QString());
    }

    // The content dialogs give what their controls hold when accepted, nothing when cancelled.
    void contentDialogsAnswerOrCancel() {
        QWidget owner;
        QtModals modals;
        // Each pass runs both dialogs with the same controls set, accepting on the first pass and
        // rejecting on the second.
        for (const bool accept : {true, false}) {
            WhenModalOpens([&](QWidget *modal) {
                QVERIFY(qobject_cast<ScrollingTextDlg *>(modal));
                QCOMPARE(modal->parentWidget(), &owner);
                modal->findChild<QLineEdit *>("text")->setText(QStringLiteral("Hello"));
                modal->findChild<QRadioButton *>("pages")->setChecked(true);
                accept ? qobject_cast<QDialog *>(modal)->accept()
                       : qobject_cast<QDialog *>(modal)->reject();
            });
            const auto text = modals.AskScrollingText(&owner);
            QCOMPARE(text.has_value(), accept);
            if (accept) {
                QCOMPARE(text->text, QStringLiteral("Hello"));
                QVERIFY(text->pages);
            }

            WhenModalOpens([&](QWidget *modal) {
                QVERIFY(qobject_cast<ImportImageDlg *>(modal));
                QCOMPARE(modal->parentWidget(), &owner);
                modal->findChild<QSpinBox *>("threshold")->setValue(30);
                modal->findChild<QRadioButton *>("insert")->setChecked(true);
                accept ? qobject_cast<QDialog *>(modal)->accept()
                       : qobject_cast<QDialog *>(modal)->reject();
            });
            FittedImage image;
            // The image holds one picture fitted from an empty QImage, which is enough to build
            // the import dialog.
            image.pictures = {FitToField(QImage())};
            const auto import = modals.AskImport(&owner, image);
            QCOMPARE(import.has_value(), accept);
            if (accept) {
                // The threshold spin value of 30 comes back as thresholdPercent.
                QCOMPARE(import->threshold.thresholdPercent, 30);
                QVERIFY(import->insert);
            }
        }
    }

    // Quick work ends without a dialog; long work runs while the window's loop goes on, under a
    // dialog that shows how far it has come, whose Cancel stops it before the call returns.
    void longWorkShowsProgressAndCancelStopsIt() {
        // The quick job reports once and returns at once. No dialog opens, so no watcher is armed.
        // told records that progress returned true.
        QWidget owner;
        QtModals modals;
        bool told = false;
        QVERIFY(modals.RunWithProgress(&owner, QStringLiteral("Quick"),
                                       [&told](const Progress &progress) { told = progress(1); }));
        QVERIFY(told);

        // tick counts timeouts on this thread. A count that grows while the work runs shows the
        // window's event loop kept going.
        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
        tick.start(10);
        int ticksWhenShown = 0;
        WhenModalOpens([&](QWidget *modal) {
            auto *progress = qobject_cast<QProgressDialog *>(modal);
            QVERIFY(progress);
            QCOMPARE(progress->parentWidget(), &owner);
            QCOMPARE(progress->labelText(), QStringLiteral("Long"));
            // The fraction 0.5 reported by the work shows as the value 500. QTRY_ waits for it to
            // reach the dialog.
            QTRY_COMPARE(progress->value(), 500);
            ticksWhenShown = ticks;
            // Clicking the dialog's push button cancels. Afterwards progress returns false to the
            // work.
            progress->findChild<QPushButton *>()->click();
        });
        // The flag is atomic because the work sets it while the test reads it. The lambda holds
        // its own shared_ptr copy.
        const auto ended = std::make_shared<std::atomic<bool>>(false);
        QVERIFY(!modals.RunWithProgress(
            &owner, QStringLiteral("Long"), [ended](const Progress &progress) {
                // The work keeps going only while progress returns true, so Cancel is what ends
                // the loop.
                while (progress(0.5))
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                *ended = true;
            }));
        // ended is already true when RunWithProgress returns, so the call waits for the work to
        // stop.
        QVERIFY(*ended);
        // The dialog waits half a second before it shows, and the loop ran all the while.
        QVERIFY2(ticksWhenShown >= 10, qPrintable(QString::number(ticksWhenShown)));
        // The owner window is enabled again once the call returns.
        QVERIFY(owner.isEnabled());
    }

    void aboutShowsItsWholeText() {
        QWidget owner;
        CAboutDlg about(&owner);
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        const QStringList cut = LabelsThatDoNotFit(&about);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));
        // The three labels are the icon and two lines of text.
        QCOMPARE(about.findChildren<QLabel *>().size(), 3); // the icon and two lines
    }
};

// QTEST_MAIN makes the application and runs every private slot. The .moc include builds the
// Q_OBJECT class declared in this file.
QTEST_MAIN(QtModalsTest)
#include "qt_modals_test.moc"
