/*
 * Fills the modal questions with real Qt dialogs. Each method builds its dialog on the stack,
 * owned by owner, and runs it with exec, so the call blocks until the user answers; it then turns
 * the result into what the caller takes, with an empty string or nothing on cancel. File names
 * come from QFileDialog, numbers and names from QInputDialog, and questions and messages from
 * QMessageBox. Inner widgets are found with findChild only after the dialog has built them. No
 * state is kept between calls.
 */
#include "ui/qt_modals.h"

#include "core/pattern_text.h"
#include "media/field_picture.h"
#include "ui/about_dlg.h"
#include "ui/character_limit.h"
#include "ui/import_image_dlg.h"
#include "ui/matrix_app.h"
#include "ui/scrolling_text_dlg.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

// Returns the first selected path, or an empty string when the dialog is rejected; folder is
// applied only when not empty, otherwise QFileDialog picks the starting directory itself.
QString QtModals::OpenFileName(QWidget *owner, const QString &folder, const QString &nameFilter) {
    QFileDialog dialog(owner);
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // ExistingFile lets the dialog accept only a file that exists, so LoadFile is not handed a
    // typed name for a missing file.
    dialog.setFileMode(QFileDialog::ExistingFile);
    // kAnyFileFilter is one entry, labelled "*.*", that lists every file, with or without a dot in
    // its name.
    dialog.setNameFilter(nameFilter);
    // With the details hidden, kAnyFileFilter shows only its label "*.*" while its pattern "*"
    // still matches every name.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    // Only with the catch-all filter is the name field preset to "*.*", matching the label the
    // user sees.
    if (nameFilter == kAnyFileFilter)
        dialog.selectFile(QStringLiteral("*.*"));
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

// A start ending in '/' is taken as a folder and any other non-empty start as a file to offer;
// LastFolder appends the slash for this reason, while Save passes m_lastFile as a file.
QString QtModals::SaveFileName(QWidget *owner, const QString &nameFilter,
                               const QString &defaultSuffix, const QString &start) {
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(nameFilter);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    // An empty suffix, as Save passes, leaves typed names alone; with "png" a typed "logo" comes
    // back as "logo.png".
    dialog.setDefaultSuffix(defaultSuffix);
    if (start.endsWith(QLatin1Char('/')))
        dialog.setDirectory(start);
    else if (!start.isEmpty())
        dialog.selectFile(start);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

// The length limit is kept while typing by a CharacterLimit validator, so an accepted text never
// needs trimming afterwards.
std::optional<QString> QtModals::AskText(QWidget *owner, const QString &label, int maxLength) {
    QInputDialog dialog(owner);
    dialog.setWindowTitle(kApplicationName);
    dialog.setLabelText(label);
    // The dialog makes its field only when it is given a mode.
    dialog.setInputMode(QInputDialog::TextInput);
    // This lookup works only after setInputMode has made the field; moved above it, edit would be
    // null here.
    auto *edit = dialog.findChild<QLineEdit *>();
    // Parented to the edit, the validator is deleted with it when the dialog ends.
    edit->setValidator(new CharacterLimit(maxLength, edit));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

// The spin box range keeps any accepted value from kMinPictureScale to kMaxPictureScale, so
// OnExportPng and OnExportGif use it unchecked.
std::optional<int> QtModals::AskPictureScale(QWidget *owner) {
    QInputDialog dialog(owner);
    dialog.setWindowTitle(kApplicationName);
    dialog.setLabelText(
        QStringLiteral("Pixels per dot (%1-%2):").arg(kMinPictureScale).arg(kMaxPictureScale));
    dialog.setInputMode(QInputDialog::IntInput);
    dialog.setIntRange(kMinPictureScale, kMaxPictureScale);
    // Offered at kDefaultPictureScale on each call; an earlier answer is not remembered.
    dialog.setIntValue(kDefaultPictureScale);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.intValue();
}

std::optional<QString> QtModals::AskArrayName(QWidget *owner) {
    QInputDialog dialog(owner);
    dialog.setWindowTitle(kApplicationName);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(QString::fromLatin1(kDefaultCArrayName));
    // OK stays off while the name would not compile, and the label says why, so that the export
    // never has to refuse a name the user was allowed to give.
    dialog.adjustSize(); // the dialog makes its buttons only as it lays itself out
    // The OK button exists only after adjustSize has laid out the button box; looked up earlier,
    // findChild could come back null.
    QPushButton *ok = dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
    // Enables OK only for a C identifier and adds the naming rule to the label while the name
    // fails, restoring the plain label once it passes.
    const auto check = [&dialog, ok](const QString &name) {
        const bool valid = IsCIdentifier(name.toStdString());
        ok->setEnabled(valid);
        const QString label = QStringLiteral("Name of the C array:");
        dialog.setLabelText(valid ? label
                                  : label + QStringLiteral("\n(letters, digits and _, not starting "
                                                           "with a digit, and no C keyword)"));
    };
    // The first check covers the preset name, since the connection below only sees later edits.
    check(dialog.textValue());
    // The dialog is the context, so the connection ends with the dialog and check's captured
    // references never outlive it.
    QObject::connect(&dialog, &QInputDialog::textValueChanged, &dialog, check);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

std::optional<ScrollingTextAnswer> QtModals::AskScrollingText(QWidget *owner) {
    ScrollingTextDlg dialog(owner);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Answer();
}

// The dialog is given image at construction, so its preview can be built before it shows; the
// answer is read only when accepted.
std::optional<ImportAnswer> QtModals::AskImport(QWidget *owner, const FittedImage &image) {
    ImportImageDlg dialog(image, owner);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Answer();
}

void QtModals::ShowAbout(QWidget *owner) {
    CAboutDlg about(owner);
    about.exec();
}

// Escape maps to Cancel, and any other result that is not Save or Discard, such as the close box,
// falls to the default branch, so only an explicit Save or Discard lets MayEnd go on.
UnsavedChoice QtModals::AskUnsavedChanges(QWidget *owner) {
    QMessageBox box(QMessageBox::Warning, kApplicationName,
                    QStringLiteral("The pattern has changes that are not saved."),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, owner);
    box.setInformativeText(QStringLiteral("Save them first?"));
    // Save is the default button, so Enter saves.
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        return UnsavedChoice::Save;
    case QMessageBox::Discard:
        return UnsavedChoice::Discard;
    default:
        return UnsavedChoice::Cancel;
    }
}

void QtModals::ShowMessage(QWidget *owner, const QString &text, MessageIcon icon,
                           const QString &details) {
    // Indexed by MessageIcon's value, so this order must follow the enum: None, Information,
    // Warning.
    constexpr QMessageBox::Icon kIcons[] = {QMessageBox::NoIcon, QMessageBox::Information,
                                            QMessageBox::Warning};
    QMessageBox box(kIcons[int(icon)], kApplicationName, text, QMessageBox::Ok, owner);
    // An empty details leaves the informative text empty, so callers may omit it.
    box.setInformativeText(details);
    box.exec();
}
