#pragma once

// What the dialogs share to look alike: their units, their font, a row of two choices.

#include <QFont>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QRect>
#include <QWidget>

// The window's layout is given in dialog units of an 8-point font at 96 dpi: 1.5 px across and
// 1.625 px down, rounded half up, as the layout's coordinates are all non-negative.
constexpr int DialogUnitsX(int x) { return (3 * x + 1) / 2; }
constexpr int DialogUnitsY(int y) { return (13 * y + 4) / 8; }

constexpr QRect DialogRect(int x, int y, int w, int h) {
    return QRect(DialogUnitsX(x), DialogUnitsY(y), DialogUnitsX(w), DialogUnitsY(h));
}

// Gives dialog the 11 px font (8 points at 96 dpi) its layout is measured in, whatever the
// desktop's font size.
inline void SetDialogFont(QWidget &dialog) {
    QFont font = dialog.font();
    font.setPixelSize(11);
    dialog.setFont(font);
}

// Two radio buttons side by side in a row of their own, the first checked.
inline QHBoxLayout *RadioPair(QRadioButton *first, QRadioButton *second) {
    first->setChecked(true);
    auto *row = new QHBoxLayout;
    row->addWidget(first);
    row->addWidget(second);
    row->addStretch();
    return row;
}
