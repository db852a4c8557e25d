/*
 * Draws the display's dots from image resources. Place records where a dot sits and at what size,
 * and draws it unlit; Draw then repaints it in a given state at the place the last Place stored.
 * Size 1 gives an 8-pixel square, size 2 a 6-pixel one, and any other size 10.
 */
#include "ui/cled.h"

#include "ui/images.h"
#include "ui/resource.h"

#include <QPainter>

std::array<Cled, kDots> g_leds;

namespace {
int SquareSize(int nSize) { return nSize == 1 ? 8 : nSize == 2 ? 6 : 10; }

// Only state 1 lights a dot. State -1 picks the blank image only at the default size; at sizes 1
// and 2 it shows as unlit.
int ImageFor(int nSize, int nState) {
    switch (nSize) {
    case 1:
        return nState == 1 ? IDB_LED_ON_8 : IDB_LED_OFF_8;
    case 2:
        return nState == 1 ? IDB_LED_ON_6 : IDB_LED_OFF_6;
    default:
        return nState == 1 ? IDB_LED_ON : nState == -1 ? IDB_LED_BLANK : IDB_LED_OFF;
    }
}

void DrawImage(QPainter &dc, int id, int x, int y, int size) {
    dc.drawImage(QPoint(x, y), ResourceImage(id), QRect(0, 0, size, size));
}
} // namespace

void Cled::Place(int nSize, int x, int y, QPainter &dc) {
    m_x = x;
    m_y = y;
    m_nSize = nSize;
    DrawImage(dc, ImageFor(nSize, 0), x, y, SquareSize(nSize));
}

void Cled::Draw(int nState, QPainter &dc) const {
    DrawImage(dc, ImageFor(m_nSize, nState), m_x, m_y, SquareSize(m_nSize));
}
