#include "ui/qt_modals.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace {
// One entry, labelled "*.*", that lists every file, with or without a dot in its name.
QString ChooseFile(QWidget *owner, QFileDialog::AcceptMode mode, const QString &initialText) {
    QFileDialog dialog(owner);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("*.* (*)"));
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.selectFile(initialText);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}
} // namespace

QString QtModals::OpenFileName(QWidget *owner) {
    return ChooseFile(owner, QFileDialog::AcceptOpen, QStringLiteral("*.*"));
}

QString QtModals::SaveFileName(QWidget *owner) {
    return ChooseFile(owner, QFileDialog::AcceptSave, QString());
}

void QtModals::ShowMessage(QWidget *owner, const QString &text, MessageIcon icon,
                           const QString &details) {
    QMessageBox box(icon == MessageIcon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon,
                    QCoreApplication::applicationName(), text, QMessageBox::Ok, owner);
    box.setInformativeText(details);
    box.exec();
}
