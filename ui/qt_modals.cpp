#include "ui/qt_modals.h"

#include <QCoreApplication>
#include <QMessageBox>

void QtModals::ShowMessage(QWidget *owner, const QString &text, MessageIcon icon,
                           const QString &details) {
    QMessageBox box(icon == MessageIcon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon,
                    QCoreApplication::applicationName(), text, QMessageBox::Ok, owner);
    box.setInformativeText(details);
    box.exec();
}
