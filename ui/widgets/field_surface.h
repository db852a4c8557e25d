#pragma once

#include "core/frame.h"
#include "ui/widgets/led_field.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <string>

class QHelpEvent;
class QPainter;
class QWidget;

// The main window's client surface, which the tick draws into and painting only shows: the LEDs
// (the layout pass once, then the refresh pass) and the lamp, at the device pixel ratio of the
// screen the window is on, so both stay sharp at any scale. It remembers what it shows, so a tick
// with nothing changed draws nothing.
class FieldSurface {
public:
    // A new surface of the client size at ratio, showing the status bitmap's closed lamp until the
    // lamp is drawn over it; the next Draw draws the lamp and every LED.
    void Renew(QSize client, qreal ratio);
    // The tick's drawing: the lamp for the port's state, the layout pass on the first tick, the
    // refresh pass. Returns the bounding rectangle of what it drew, in logical pixels.
    QRect Draw(const DotMatrixFrame &frame, bool grid, bool portOpen);
    // Draws the lamp for the port's state unless it shows it already. Returns what it drew.
    QRect DrawLamp(bool portOpen);
    const QImage &Image() const { return m_image; }
    // Paints window's client area: the static controls (the white field and the port group's
    // frame), then the surface over them. They are painted rather than being child widgets,
    // because what the tick draws must lie on top of them and take no mouse input from them.
    void Paint(QPainter &painter, const QWidget &window) const;

    // Where the lamp stands in the client area.
    static QRect LampRect();
    // The tooltip of window for help: over the lamp, the detection status of the last Open Port
    // (none while it is empty); over the field, what a click, a drag and a right click do; none
    // elsewhere.
    static void ShowTip(const QHelpEvent &help, QWidget &window, const std::string &status);

private:
    // The lamp the surface shows.
    enum class Lamp { None, Closed, Open };

    QImage m_image;
    LedField m_field;
    bool m_layoutPending = true;
    Lamp m_lamp = Lamp::None;
};
