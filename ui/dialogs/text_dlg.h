#pragma once

#include "ui/modals.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

// The Text dialog: up to 8 characters (as the user counts them; the field refuses one more), the
// cell they start from (1-8, as the user counts cells) and their alignment in the cells from there
// (Left, Centre, Right), with a preview of the dots as DrawText draws them with the font, which
// follows every change.
class TextDlg : public QDialog {
    Q_OBJECT

public:
    // font outlives the dialog.
    TextDlg(const Font &font, QWidget *owner);

    // What the controls hold now.
    TextAnswer Answer() const;
    // The dots the preview shows now.
    const DotMatrixFrame &Previewed() const { return m_previewed; }

private:
    void ShowPreview();

    const Font &m_font;
    QLineEdit *m_text = nullptr;
    QSpinBox *m_start = nullptr;
    QRadioButton *m_centre = nullptr;
    QRadioButton *m_right = nullptr;
    QLabel *m_preview = nullptr;
    DotMatrixFrame m_previewed;
};
