#pragma once

#include "core/frame.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <array>
#include <optional>

// Where the field lies in the window's client area: 8 cells of 5 x 7 LEDs, 10 px squares that
// touch, so a cell is 50 px wide.
inline constexpr int kFieldLeft = 25;
inline constexpr int kFieldTop = 25;
inline constexpr int kLedPitch = 10;
inline constexpr int kCellPitch = kColumns * kLedPitch;
inline constexpr QRect kFieldRect(kFieldLeft, kFieldTop, kCells *kCellPitch, kRows *kLedPitch);

// The top-left corner of the square of the LED at dot index (0-279).
constexpr QPoint LedOrigin(int index) {
    const int cell = index / (kColumns * kRows);
    const int row = index / kColumns % kRows;
    const int column = index % kColumns;
    return QPoint(kFieldLeft + kCellPitch * cell + kLedPitch * column, kFieldTop + kLedPitch * row);
}

struct DotAddress {
    int cell;
    int row;
    int column;
    bool operator==(const DotAddress &) const = default;
};

// The dot under client point (x, y), or none. Integer division truncates toward zero, so the
// 9 px left of and above the field still hit its first column and row.
std::optional<DotAddress> HitTest(int x, int y);

// Sets every dot that the straight line from one client point to the other crosses, the first
// point excluded, to value. The line is walked pixel by pixel, so a fast pointer leaves no gaps.
void PaintStroke(DotMatrixFrame &frame, QPoint from, QPoint to, int value);

// A stroke over the field while the left button is held after a press on a dot: every dot the
// pointer crosses takes the pressed dot's value, so a stroke draws or erases.
class FieldStroke {
public:
    // Starts a stroke at the client point of a press that has toggled its dot, or none when no
    // dot is under it.
    void Begin(const DotMatrixFrame &frame, QPoint point);
    // Paints the dots from the last point to point (see PaintStroke). False, changing nothing,
    // when no stroke is going on.
    bool MoveTo(DotMatrixFrame &frame, QPoint point);
    void End() { m_value.reset(); }

private:
    std::optional<int> m_value;
    QPoint m_last;
};

// What an LED shows for a frame value: the value itself, or -1 (blank) for a dark dot while Grid
// is off.
constexpr int DisplayState(int dot, bool grid) { return !grid && dot == 0 ? -1 : dot; }

// The tick's two passes over the LEDs, onto a surface at any device pixel ratio; the rectangles
// they return are in logical pixels. It remembers what each LED shows, so a pass draws only the
// LEDs whose state changed: a tick with nothing changed draws nothing.
class LedField {
public:
    // Places every LED at its square and draws its ring. Returns the bounding rectangle of what it
    // drew.
    QRect LayoutPass(QImage &dc);
    // Draws every LED whose display state differs from what it shows. Must follow a layout pass.
    // Returns the bounding rectangle of what it drew.
    QRect RefreshPass(QImage &dc, const DotMatrixFrame &frame, bool grid);
    // Forgets what the LEDs show, so the next refresh pass draws every one of them.
    void Forget() { m_shown.fill(kNotShown); }

private:
    static constexpr int kNotShown = 2; // no display state has this value
    std::array<int, kDots> m_shown = [] {
        std::array<int, kDots> shown{};
        shown.fill(kNotShown);
        return shown;
    }();
};
