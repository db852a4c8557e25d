#include "ui/widgets/field_surface.h"

#include "media/led_look.h"
#include "ui/dialog_units.h"

#include <cmath>

namespace {
// The status bitmap that shows the closed lamp until the first tick draws over it.
constexpr QPoint kLampSpot(DialogUnitsX(384), DialogUnitsY(55));
// Where the tick draws the lamp.
constexpr QPoint kLampPosition(575, 87);
} // namespace

void FieldSurface::Renew(QSize client, qreal ratio) {
    m_image = QImage(int(std::ceil(client.width() * ratio)),
                     int(std::ceil(client.height() * ratio)), QImage::Format_ARGB32_Premultiplied);
    m_image.setDevicePixelRatio(ratio);
    m_image.fill(Qt::transparent);
    ::DrawLamp(m_image, kLampSpot, false);
    m_lamp = Lamp::None;
    m_field.Forget();
}

QRect FieldSurface::Draw(const DotMatrixFrame &frame, bool grid, bool portOpen) {
    QRect drawn = DrawLamp(portOpen);
    if (m_layoutPending) {
        drawn |= m_field.LayoutPass(m_image);
        m_layoutPending = false;
    }
    return drawn | m_field.RefreshPass(m_image, frame, grid);
}

QRect FieldSurface::DrawLamp(bool portOpen) {
    const Lamp lamp = portOpen ? Lamp::Open : Lamp::Closed;
    if (lamp == m_lamp)
        return {};
    m_lamp = lamp;
    ::DrawLamp(m_image, kLampPosition, portOpen);
    return LampRect();
}

QRect FieldSurface::LampRect() { return QRect(kLampPosition, QSize(kLampSize, kLampSize)); }
