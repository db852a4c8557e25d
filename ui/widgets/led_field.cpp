/*
 * Maps client points to dots of the field, paints pointer strokes into a DotMatrixFrame, and draws
 * the LEDs in g_leds, with m_shown holding each LED's last drawn state so that a refresh draws
 * only changes.
 */
#include "ui/widgets/led_field.h"

#include "ui/widgets/cled.h"

#include <cstdlib>

std::optional<DotAddress> HitTest(int x, int y) {
    const int dx = x - kFieldLeft;
    const int dy = y - kFieldTop;
    // For x 82: dx 57 gives cell 57 / 10 / 5 = 1 and column (57 - 50) / 10 = 0.
    const int row = dy / kLedPitch;
    const int cell = (dx / kLedPitch) / kColumns;
    const int column = (dx - kCellPitch * cell) / kLedPitch;
    // Points past any edge fail here; points up to 9 px left of or above the field truncate to 0
    // and still hit.
    if (cell < 0 || cell >= kCells || row < 0 || row >= kRows || column < 0 || column >= kColumns)
        return std::nullopt;
    return DotAddress{cell, row, column};
}

// Bresenham's line walk: error tracks the distance from the ideal line, and each step moves in x,
// in y or in both.
void PaintStroke(DotMatrixFrame &frame, QPoint from, QPoint to, int value) {
    const int dx = std::abs(to.x() - from.x());
    const int dy = -std::abs(to.y() - from.y());
    const int stepX = from.x() < to.x() ? 1 : -1;
    const int stepY = from.y() < to.y() ? 1 : -1;
    int error = dx + dy;
    QPoint point = from;
    // The loop sets each point it steps to, so from itself is never set and to is.
    while (point != to) {
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            point.rx() += stepX;
        }
        if (twice <= dx) {
            error += dx;
            point.ry() += stepY;
        }
        // Points off the field are skipped, so the stroke carries on when the pointer comes back.
        if (const auto dot = HitTest(point.x(), point.y()))
            frame.Set(dot->cell, dot->row, dot->column, value);
    }
}

void FieldStroke::Begin(const DotMatrixFrame &frame, QPoint point) {
    m_value.reset();
    if (const auto dot = HitTest(point.x(), point.y())) {
        // The pressed dot's value after its toggle, which every dot the stroke crosses then takes.
        m_value = frame.Dot(dot->cell, dot->row, dot->column);
        m_last = point;
    }
}

bool FieldStroke::MoveTo(DotMatrixFrame &frame, QPoint point) {
    if (!m_value)
        return false;
    PaintStroke(frame, m_last, point, *m_value);
    m_last = point;
    return true;
}

QRect LedField::LayoutPass(QImage &dc) {
    for (int cell = 0; cell < kCells; ++cell)
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column) {
                const int index = DotMatrixFrame::Index(cell, row, column);
                const QPoint origin = LedOrigin(index);
                g_leds[index].Place(0, origin.x(), origin.y(), dc);
                // Place draws state 0, so that is what each LED now shows.
                m_shown[index] = 0;
            }
    return kFieldRect;
}

QRect LedField::RefreshPass(QImage &dc, const DotMatrixFrame &frame, bool grid) {
    QRect drawn;
    for (int index = 0; index < kDots; ++index) {
        const int state = DisplayState(frame.DotAt(index), grid);
        if (state == m_shown[index])
            continue;
        const Cled &led = g_leds[index];
        led.Draw(state, dc);
        m_shown[index] = state;
        // The union of every square drawn, empty when nothing changed.
        drawn |= QRect(led.m_x, led.m_y, kLedPitch, kLedPitch);
    }
    return drawn;
}
