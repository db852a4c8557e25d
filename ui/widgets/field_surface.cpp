/*
 * Keeps an image of the main window's client area at the screen's device pixel ratio, draws the
 * lamp and the LEDs into it on each tick, and paints it over the white field and the port group
 * box. Draw returns only the rectangle that changed, using the lamp it remembers and the field's
 * passes, so the caller can repaint just that part. ShowTip chooses a tooltip from where the
 * pointer is.
 */
#include "ui/widgets/field_surface.h"

#include "link/display_protocol.h"
#include "media/led_look.h"
#include "ui/dialog_units.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyleOptionGroupBox>
#include <QToolTip>
#include <QWidget>
#include <cmath>

namespace {
constexpr QRect kWhiteRect = DialogRect(7, 7, 279, 64);
constexpr QRect kPortGroupRect = DialogRect(300, 7, 109, 66);
// The status bitmap that shows the closed lamp until the first tick draws over it.
constexpr QPoint kLampSpot(DialogUnitsX(384), DialogUnitsY(55));
// Where the tick draws the lamp.
constexpr QPoint kLampPosition(575, 87);
} // namespace

void FieldSurface::Renew(QSize client, qreal ratio) {
    // Rounding up makes the image cover the whole client area: 101 logical pixels at ratio 1.5 is
    // 151.5, so the image is 152 pixels wide.
    m_image = QImage(int(std::ceil(client.width() * ratio)),
                     int(std::ceil(client.height() * ratio)), QImage::Format_ARGB32_Premultiplied);
    m_image.setDevicePixelRatio(ratio);
    m_image.fill(Qt::transparent);
    ::DrawLamp(m_image, kLampSpot, false);
    // With the lamp set back to None, the next DrawLamp cannot match it and draws the lamp onto
    // the new image.
    m_lamp = Lamp::None;
    m_field.Forget();
}

QRect FieldSurface::Draw(const DotMatrixFrame &frame, bool grid, bool portOpen) {
    QRect drawn = DrawLamp(portOpen);
    // The flag is cleared here and set nowhere else in this file, so only the first Draw runs the
    // layout pass.
    if (m_layoutPending) {
        drawn |= m_field.LayoutPass(m_image);
        m_layoutPending = false;
    }
    // The result is empty when the lamp was already shown and the refresh pass returns an empty
    // rectangle, so a tick with nothing new needs no repaint.
    return drawn | m_field.RefreshPass(m_image, frame, grid);
}

QRect FieldSurface::DrawLamp(bool portOpen) {
    const Lamp lamp = portOpen ? Lamp::Open : Lamp::Closed;
    // A port whose state has not changed costs no drawing and no repaint.
    if (lamp == m_lamp)
        return {};
    m_lamp = lamp;
    ::DrawLamp(m_image, kLampPosition, portOpen);
    return LampRect();
}

QRect FieldSurface::LampRect() { return QRect(kLampPosition, QSize(kLampSize, kLampSize)); }

// The image is drawn last, so whatever the tick drew lies over the static controls.
void FieldSurface::Paint(QPainter &painter, const QWidget &window) const {
    painter.fillRect(kWhiteRect, Qt::white);
    QStyleOptionGroupBox group;
    group.initFrom(&window);
    // Styles place the label from a rectangle at the origin.
    group.rect = QRect(QPoint(0, 0), kPortGroupRect.size());
    group.text = QStringLiteral("Com Port");
    group.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    group.lineWidth = 1;
    group.textAlignment = Qt::AlignLeft;
    group.textColor = window.palette().color(QPalette::WindowText);
    // The style lays out the box from the origin, so it is moved to its place; resetTransform then
    // puts the image back at the client's origin.
    painter.translate(kPortGroupRect.topLeft());
    window.style()->drawComplexControl(QStyle::CC_GroupBox, &group, &painter, &window);
    painter.resetTransform();
    // The status bitmap is part of the surface.
    painter.drawImage(QPoint(0, 0), m_image);
}

void FieldSurface::ShowTip(const QHelpEvent &help, QWidget &window, const std::string &status) {
    const QString shown = QString::fromStdString(PrintableStatus(status));
    // When the status is empty, a pointer over the lamp goes on to the next tests rather than
    // showing an empty tip.
    if (LampRect().contains(help.pos()) && !shown.isEmpty())
        // As escaped rich text, so that no byte of the reply is taken for markup.
        QToolTip::showText(
            help.globalPos(),
            QStringLiteral("<p style='white-space:pre'>%1</p>").arg(shown.toHtmlEscaped()),
            &window);
    else if (kFieldRect.contains(help.pos()))
        QToolTip::showText(help.globalPos(),
                           QStringLiteral("Click a dot to light or darken it; drag to draw or "
                                          "erase. Right-click for the menu: undo, frames, text, "
                                          "export, the Studio and help."),
                           &window);
    else
        QToolTip::hideText();
}
