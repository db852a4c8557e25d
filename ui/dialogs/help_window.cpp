/*
 * Builds the help window: the HTML in a text browser above a Close button, at 560 by 600 px to
 * start, fitted onto the screen each time the program shows it.
 */
#include "ui/dialogs/help_window.h"

#include "ui/matrix_app.h"
#include "ui/screen_fit.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QShowEvent>
#include <QTextBrowser>
#include <QVBoxLayout>

HelpWindow::HelpWindow(const QString &html, QWidget *owner) : QWidget(owner, Qt::Window) {
    setWindowTitle(QStringLiteral("%1 help").arg(kApplicationName));
    auto *text = new QTextBrowser(this);
    text->setHtml(html);
    text->setAccessibleName(QStringLiteral("Help text"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so its click reaches close through rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(buttons);
    resize(560, 600);
}

void HelpWindow::showEvent(QShowEvent *event) {
    // Only shows the program asks for are fitted; spontaneous ones come from the window system,
    // such as restoring from minimised, and keep the size the user left.
    if (!event->spontaneous())
        FitOnScreen(*this);
    QWidget::showEvent(event);
}

void HelpWindow::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape)
        close();
    event->accept();
}
