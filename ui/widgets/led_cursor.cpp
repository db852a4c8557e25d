/*
 * A keyboard cursor over the LED field. m_x runs across every cell's columns and m_y down the
 * rows; Position splits m_x into cell and column, and Square gives the pixel square that
 * paintEvent outlines and that each move or change of focus repaints.
 */
#include "ui/widgets/led_cursor.h"

#include <QKeyEvent>
#include <QPainter>
#include <algorithm>

LedCursor::LedCursor(QWidget *window) : QWidget(window) {
    setGeometry(kFieldRect);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// With 5 columns a cell, m_x 12 gives cell 2, column 2.
DotAddress LedCursor::Position() const { return {m_x / kColumns, m_y, m_x % kColumns}; }

QRect LedCursor::Square() const {
    return QRect(m_x * kLedPitch, m_y * kLedPitch, kLedPitch, kLedPitch);
}

void LedCursor::keyPressEvent(QKeyEvent *event) {
    // A key with any modifier other than the keypad's goes on to the window, so its shortcuts
    // still work.
    if (event->modifiers() & ~Qt::KeypadModifier) {
        event->ignore();
        return;
    }
    int x = m_x;
    int y = m_y;
    switch (event->key()) {
    case Qt::Key_Left:
        x = std::max(x - 1, 0);
        break;
    case Qt::Key_Right:
        x = std::min(x + 1, kCells * kColumns - 1);
        break;
    case Qt::Key_Up:
        y = std::max(y - 1, 0);
        break;
    case Qt::Key_Down:
        y = std::min(y + 1, kRows - 1);
        break;
    // Enter acts on the dot as it does on a button, rather than reaching the default button EXIT.
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit toggleChosen(Position());
        return;
    default:
        event->ignore();
        return;
    }
    // The old square is repainted before the move and the new one after, so only those two are
    // drawn again.
    update(Square());
    m_x = x;
    m_y = y;
    update(Square());
}

void LedCursor::paintEvent(QPaintEvent *) {
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.drawRect(QRectF(Square()).adjusted(1, 1, -1, -1));
}

void LedCursor::focusInEvent(QFocusEvent *event) {
    update(Square());
    QWidget::focusInEvent(event);
}

void LedCursor::focusOutEvent(QFocusEvent *event) {
    update(Square());
    QWidget::focusOutEvent(event);
}
