/*
 * Answers each Modals request with a dialog built on the stack and run modally with exec, turning
 * its result into the answer: std::nullopt, an empty string or false when the user cancels. The
 * program's own dialogs are read through their Answer only after they are accepted.
 * RunWithProgress instead runs the work on a thread and keeps the window responsive with a local
 * event loop, polling the work's progress.
 */
#include "ui/dialogs/qt_modals.h"

#include "media/field_picture.h"
#include "ui/dialogs/about_dlg.h"
#include "ui/dialogs/code_export_dlg.h"
#include "ui/dialogs/import_image_dlg.h"
#include "ui/dialogs/scrolling_text_dlg.h"
#include "ui/dialogs/text_dlg.h"
#include "ui/matrix_app.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTimer>
#include <atomic>
#include <memory>
#include <thread>

QString QtModals::OpenFileName(QWidget *owner, const QString &folder, const QString &nameFilter) {
    QFileDialog dialog(owner);
    // An empty folder leaves the dialog's own starting folder.
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // kAnyFileFilter is one entry, labelled "*.*", that lists every file, with or without a dot in
    // its name.
    dialog.setNameFilter(nameFilter);
    // Shows each filter's label without its patterns.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    if (nameFilter == kAnyFileFilter)
        dialog.selectFile(QStringLiteral("*.*"));
    // value(0) gives an empty string when nothing is selected, the same as a cancel.
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

QString QtModals::SaveFileName(QWidget *owner, const QString &nameFilter,
                               const QString &defaultSuffix, const QString &start) {
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(nameFilter);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    // The suffix is added to a typed name that has none.
    dialog.setDefaultSuffix(defaultSuffix);
    // A start ending in a slash is a folder to open in; any other non-empty start is preselected
    // as the file: "out/" opens in out, "out/a.txt" selects a.txt.
    if (start.endsWith(QLatin1Char('/')))
        dialog.setDirectory(start);
    else if (!start.isEmpty())
        dialog.selectFile(start);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

std::optional<TextAnswer> QtModals::AskText(QWidget *owner, const Font &font) {
    TextDlg dialog(font, owner);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Answer();
}

std::optional<PictureAnswer> QtModals::AskPicture(QWidget *owner) {
    QInputDialog dialog(owner);
    dialog.setWindowTitle(kApplicationName);
    dialog.setLabelText(
        QStringLiteral("Pixels per dot (%1-%2):").arg(kMinPictureScale).arg(kMaxPictureScale));
    dialog.setInputMode(QInputDialog::IntInput);
    dialog.setIntRange(kMinPictureScale, kMaxPictureScale);
    dialog.setIntValue(kDefaultPictureScale);
    // The check box goes between the field and the buttons, which the dialog makes only as it
    // lays itself out.
    dialog.adjustSize();
    auto *apart = new QCheckBox(QStringLiteral("Cells &apart, as on the display"), &dialog);
    apart->setObjectName("cellsApart");
    // The cast takes the dialog's layout to be a box layout; the check box goes in at the button
    // box's index, just above it.
    auto *layout = qobject_cast<QBoxLayout *>(dialog.layout());
    layout->insertWidget(layout->indexOf(dialog.findChild<QDialogButtonBox *>()), apart);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return PictureAnswer{dialog.intValue(), apart->isChecked()};
}

std::optional<CodeChoice> QtModals::AskCodeExport(QWidget *owner, const Sequence &sequence,
                                                  const CodeChoice &start) {
    CodeExportDlg dialog(sequence, start, owner);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Answer();
}

std::optional<ScrollingTextAnswer> QtModals::AskScrollingText(QWidget *owner) {
    ScrollingTextDlg dialog(owner);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Answer();
}

std::optional<ImportAnswer> QtModals::AskImport(QWidget *owner, const FittedImage &image) {
    ImportImageDlg dialog(image, owner);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Answer();
}

bool QtModals::RunWithProgress(QWidget *owner, const QString &label, const LongWork &work) {
    // The work reports a fraction from 0 to 1, turned into a step out of 1000: 0.25 gives 250.
    constexpr int kSteps = 1000;
    // Shared with the worker, which outlives this call when the program ends first.
    struct Shared {
        std::atomic<int> steps{0};
        std::atomic<bool> stop{false};
        std::atomic<bool> done{false};
    };
    const auto shared = std::make_shared<Shared>();
    // The worker holds its own copies of the shared state and the work, so it can run on after
    // this call returns.
    std::thread worker([shared, work] {
        // The callback answers true until Cancel sets stop, telling the work whether to go on.
        work([&shared](double done) {
            shared->steps = int(done * kSteps);
            return !shared->stop;
        });
        shared->done = true;
    });

    QProgressDialog dialog(label, QStringLiteral("Cancel"), 0, kSteps, owner);
    dialog.setWindowTitle(kApplicationName);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(500);
    // Without auto-reset, reaching the maximum does not reset or hide the dialog before the poll
    // sees done.
    dialog.setAutoReset(false);
    dialog.setValue(0); // starts the half second after which the dialog shows
    QEventLoop loop;
    // Polled, as the worker can signal nothing that outlives this call; 50 ms keeps the bar
    // moving smoothly.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        // After a cancel the bar stops moving, but the loop still waits for the work to finish.
        if (shared->done)
            loop.quit();
        else if (!shared->stop)
            dialog.setValue(shared->steps);
    });
    QObject::connect(&dialog, &QProgressDialog::canceled, &loop, [&] {
        shared->stop = true;
        // The work ends at its next step; until then the window takes no input.
        if (owner)
            owner->setEnabled(false);
    });
    poll.start(50);
    // Ends early only when every event loop is told to end: the program is ending.
    loop.exec();
    if (owner)
        owner->setEnabled(true);
    // Not done means the loop ended because the program is ending: the worker is told to stop,
    // left to run on its own, and the call reports failure.
    if (!shared->done) {
        shared->stop = true;
        worker.detach();
        return false;
    }
    worker.join();
    // A cancel gives false even when the work finished after it.
    return !shared->stop;
}

void QtModals::ShowAbout(QWidget *owner) {
    CAboutDlg about(owner);
    about.exec();
}

UnsavedChoice QtModals::AskUnsavedChanges(QWidget *owner) {
    QMessageBox box(QMessageBox::Warning, kApplicationName,
                    QStringLiteral("The pattern has changes that are not saved."),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, owner);
    box.setInformativeText(QStringLiteral("Save them first?"));
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        return UnsavedChoice::Save;
    case QMessageBox::Discard:
        return UnsavedChoice::Discard;
    default:
        // Closing the box in any other way, Escape included, counts as Cancel.
        return UnsavedChoice::Cancel;
    }
}

void QtModals::ShowMessage(QWidget *owner, const QString &text, MessageIcon icon,
                           const QString &details) {
    // Indexed by int(icon), so this order must match MessageIcon's: NoIcon, Information, Warning.
    constexpr QMessageBox::Icon kIcons[] = {QMessageBox::NoIcon, QMessageBox::Information,
                                            QMessageBox::Warning};
    QMessageBox box(kIcons[int(icon)], kApplicationName, text, QMessageBox::Ok, owner);
    box.setInformativeText(details);
    box.exec();
}
