#pragma once

#include "ui/modals.h"

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

// The Scrolling text dialog: the message, Scroll (the direction, the speed and whether each glyph
// takes its own width) or Pages (the hold time of a page), and whether the frames replace the
// sequence or are appended to it. The speed is asked for only in Scroll mode, the hold time only in
// Pages mode. OK stays off while the message is empty, so that a stray Enter does not replace the
// sequence with a blank frame.
class ScrollingTextDlg : public QDialog {
    Q_OBJECT

public:
    explicit ScrollingTextDlg(QWidget *owner);

    // What the controls hold now.
    ScrollingTextAnswer Answer() const;

private:
    // Enables the controls of the chosen mode.
    void ShowMode();

    QLineEdit *m_text = nullptr;
    QRadioButton *m_pages = nullptr;
    QRadioButton *m_right = nullptr;
    QDoubleSpinBox *m_speed = nullptr;
    QCheckBox *m_proportional = nullptr;
    QSpinBox *m_hold = nullptr;
    QRadioButton *m_append = nullptr;
    QWidget *m_scrollControls = nullptr;
    QWidget *m_pageControls = nullptr;
};
