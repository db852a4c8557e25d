#include "ui/qt_modals.h"

#include "ui/about_dlg.h"
#include "ui/help_text.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QTextBrowser>
#include <QVBoxLayout>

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

void QtModals::ShowAbout(QWidget *owner) {
    CAboutDlg about(owner);
    about.exec();
}

void QtModals::ShowHelp(QWidget *owner) {
    QDialog help(owner);
    help.setWindowTitle(QStringLiteral("%1 help").arg(QCoreApplication::applicationName()));
    auto *text = new QTextBrowser(&help);
    text->setHtml(HelpHtml());
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &help);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &help, &QDialog::reject);
    auto *layout = new QVBoxLayout(&help);
    layout->addWidget(text);
    layout->addWidget(buttons);
    help.resize(520, 560);
    help.exec();
}

void QtModals::ShowMessage(QWidget *owner, const QString &text, MessageIcon icon,
                           const QString &details) {
    QMessageBox box(icon == MessageIcon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon,
                    QCoreApplication::applicationName(), text, QMessageBox::Ok, owner);
    box.setInformativeText(details);
    box.exec();
}
