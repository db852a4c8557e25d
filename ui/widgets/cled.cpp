#include "ui/widgets/cled.h"

#include "media/led_look.h"

#include <QImage>

std::array<Cled, kDots> g_leds;

namespace {
int SquareSize(int nSize) { return nSize == 1 ? 8 : nSize == 2 ? 6 : 10; }

// Only the largest size shows a ring around an unlit LED, and only while Grid is on.
LedShape ShapeFor(int nSize, int nState) {
    if (nState == 1)
        return LedShape::Lit;
    return nSize != 1 && nSize != 2 && nState != -1 ? LedShape::Ring : LedShape::Blank;
}
} // namespace

void Cled::Place(int nSize, int x, int y, QImage &dc) {
    m_x = x;
    m_y = y;
    m_nSize = nSize;
    DrawLed(dc, QPoint(x, y), SquareSize(nSize), ShapeFor(nSize, 0));
}

void Cled::Draw(int nState, QImage &dc) const {
    DrawLed(dc, QPoint(m_x, m_y), SquareSize(m_nSize), ShapeFor(m_nSize, nState));
}
