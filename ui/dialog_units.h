#pragma once

#include <QRect>

// The window's layout is given in dialog units of an 8-point font at 96 dpi: 1.5 px across and
// 1.625 px down, rounded half up, as the layout's coordinates are all non-negative.
constexpr int DialogUnitsX(int x) { return (3 * x + 1) / 2; }
constexpr int DialogUnitsY(int y) { return (13 * y + 4) / 8; }

constexpr QRect DialogRect(int x, int y, int w, int h) {
    return QRect(DialogUnitsX(x), DialogUnitsY(y), DialogUnitsX(w), DialogUnitsY(h));
}
