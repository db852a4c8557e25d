#include "ui/dialogs/about_dlg.h"

#include "ui/dialog_units.h"
#include "ui/images.h"

#include <QLabel>
#include <QPushButton>

// Builds a fixed-size About box from absolute positions in dialog units: the application icon, two
// plain-text lines and a default OK button that accepts.
CAboutDlg::CAboutDlg(QWidget *owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("A propos de Orvane"));
    // CustomizeWindowHint drops the default buttons, leaving only the title, system menu and close
    // box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // 235 by 55 dialog units come to 353 by 89 px.
    setFixedSize(DialogUnitsX(235), DialogUnitsY(55));
    SetDialogFont(*this);

    auto *icon = new QLabel(this);
    icon->setPixmap(ApplicationIcon().pixmap(32, 32));
    icon->move(DialogUnitsX(11), DialogUnitsY(17));
    // Sized in pixels, not dialog units, to match the 32 px pixmap.
    icon->resize(32, 32);

    auto *version = new QLabel(QStringLiteral("Orvane version 1.0"), this);
    version->setTextFormat(Qt::PlainText);
    version->setGeometry(DialogRect(40, 10, 119, 8));
    // Short enough for the line's 119 dialog units in the usual fonts, with room to spare.
    auto *notice = new QLabel(QStringLiteral("\u00A9 2026 Orvane developers"), this);
    notice->setTextFormat(Qt::PlainText);
    notice->setGeometry(DialogRect(40, 25, 119, 8));

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName("ok");
    ok->setGeometry(DialogRect(178, 7, 50, 14));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
