#pragma once

#include <QWidget>

// The non-modal help window: the help text in a browser, and a Close button (also Escape). It
// stays open beside its owner, which keeps working.
class HelpWindow : public QWidget {
    Q_OBJECT

public:
    HelpWindow(const QString &html, QWidget *owner);

protected:
    // Within the screen's available area, shrunk where the screen is smaller than the window.
    void showEvent(QShowEvent *event) override;
    // Escape closes the window. No key goes on to the owner, where Escape would run SAVE and
    // Enter click its default button.
    void keyPressEvent(QKeyEvent *event) override;
};
