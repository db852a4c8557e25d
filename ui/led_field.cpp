/*
 * Maps mouse positions to dots and draws the field's dots through the shared g_leds array. m_shown
 * remembers each dot's last drawn state, so a refresh redraws only the dots that changed and
 * reports their area.
 */
#include "ui/led_field.h"

#include "ui/cled.h"

#include <QPainter>

std::optional<DotAddress> HitTest(int x, int y) {
    const int dx = x - kFieldLeft;
    const int dy = y - kFieldTop;
    const int row = dy / kLedPitch;
    // The cell comes from the dot column counted across the field, divided by the columns of a
    // cell; the column is then measured from that cell's left edge.
    const int cell = (dx / kLedPitch) / kColumns;
    const int column = (dx - kCellPitch * cell) / kLedPitch;
    if (cell < 0 || cell >= kCells || row < 0 || row >= kRows || column < 0 || column >= kColumns)
        return std::nullopt;
    return DotAddress{cell, row, column};
}

QRect LedField::LayoutPass(QPainter &dc) {
    for (int cell = 0; cell < kCells; ++cell)
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column) {
                const int index = DotMatrixFrame::Index(cell, row, column);
                g_leds[index].Place(0, kFieldLeft + kCellPitch * cell + kLedPitch * column,
                                    kFieldTop + kLedPitch * row, dc);
                // Each dot is recorded at state 0, the state passed to Place, so the next refresh
                // redraws only dots in another state.
                m_shown[index] = 0;
            }
    return kFieldRect;
}

QRect LedField::RefreshPass(QPainter &dc, const DotMatrixFrame &frame, bool grid) {
    QRect drawn;
    for (int index = 0; index < kDots; ++index) {
        const int state = DisplayState(frame.DotAt(index), grid);
        if (state == m_shown[index])
            continue;
        const Cled &led = g_leds[index];
        led.Draw(state, dc);
        m_shown[index] = state;
        drawn |= QRect(led.m_x, led.m_y, kLedPitch, kLedPitch);
    }
    // The union of the changed dots' squares; empty when nothing changed.
    return drawn;
}
