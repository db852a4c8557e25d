#include "ui/screen_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>

QRect FittedGeometry(const QRect &geometry, const QMargins &frame, const QRect &available) {
    const QRect outer = geometry.marginsAdded(frame);
    const int width = std::min(outer.width(), available.width());
    const int height = std::min(outer.height(), available.height());
    // std::clamp's bounds are in order: width and height are at most available's.
    const int x =
        std::clamp(outer.x(), available.left(), available.left() + available.width() - width);
    const int y =
        std::clamp(outer.y(), available.top(), available.top() + available.height() - height);
    return QRect(x, y, width, height).marginsRemoved(frame);
}

namespace {
QMargins FrameMargins(const QWidget &window) {
    const QRect frame = window.frameGeometry();
    const QRect geometry = window.geometry();
    return QMargins(geometry.left() - frame.left(), geometry.top() - frame.top(),
                    frame.right() - geometry.right(), frame.bottom() - geometry.bottom());
}
} // namespace

void FitOnScreen(QWidget &window) {
    QScreen *screen = QGuiApplication::screenAt(window.frameGeometry().center());
    if (!screen)
        screen = window.screen();
    const QRect geometry = window.geometry();
    QMargins margins = FrameMargins(window);
    // Before its first showing the window system has not framed the window yet: the frame its
    // owner has is the one it will get, and without one known, a title bar of the style's height.
    if (margins.isNull() && window.parentWidget())
        margins = FrameMargins(*window.parentWidget()->window());
    if (margins.isNull())
        margins.setTop(window.style()->pixelMetric(QStyle::PM_TitleBarHeight));
    const QRect fitted = FittedGeometry(geometry, margins, screen->availableGeometry());
    if (fitted.size() != geometry.size())
        window.resize(fitted.size());
    if (fitted.topLeft() != geometry.topLeft())
        window.move(fitted.topLeft() - QPoint(margins.left(), margins.top()));
}
