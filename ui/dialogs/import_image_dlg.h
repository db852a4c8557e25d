#pragma once

#include "ui/modals.h"

#include <QDialog>
#include <QImage>

class QCheckBox;
class QLabel;
class QRadioButton;
class QSpinBox;

// The Import image dialog: a preview of the dots the first picture gives, drawn as the field draws
// them, the threshold (a slider and a spin box that follow each other) and Invert, which change
// the preview at once, and where the result goes. A still image replaces the current frame's dots
// or becomes a new frame; an animation replaces the frames or is inserted after this frame.
class ImportImageDlg : public QDialog {
    Q_OBJECT

public:
    // image holds at least one picture.
    ImportImageDlg(const FittedImage &image, QWidget *owner);

    // What the controls hold now.
    ImportAnswer Answer() const;

private:
    void ShowPreview();

    QImage m_picture;
    QLabel *m_preview = nullptr;
    QSpinBox *m_threshold = nullptr;
    QCheckBox *m_invert = nullptr;
    QRadioButton *m_insert = nullptr;
};
