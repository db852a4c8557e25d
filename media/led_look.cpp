#include "media/led_look.h"

#include <cmath>

namespace {
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kLedRed = 0xFFFF0000;
constexpr QRgb kLampGreen = 0xFF00FF00;
constexpr QRgb kLampRed = 0xFFED1C24;
constexpr QRgb kTransparent = 0x00000000;

// An ellipse of fill inside a ring, on background, in a square of size logical pixels. Centre and
// radii are in logical pixels from the square's top-left corner.
struct Disc {
    int size;
    double centreX, centreY;
    double innerX, innerY;
    double outerX, outerY;
};

// The centres and radii lie midway in the ranges that give the ratio-1 images exactly. The LEDs
// are round; the lamp's disc is 15 pixels wide and 14 high, so it is a little wider than tall.
constexpr Disc kLedDiscs[] = {
    {10, 5, 5, 3.25, 3.25, 4.05, 4.05},
    {8, 4, 4, 2.35, 2.35, 3.25, 3.25},
    {6, 3, 3, 1.15, 1.15, 1.85, 1.85},
};
constexpr Disc kLampDisc = {kLampSize, 10.5, 10, 6.4, 6.0, 7.35, 6.95};

// The first device pixel whose centre lies at or right of (below) a logical edge.
int DeviceEdge(int logical, double ratio) { return int(std::ceil(logical * ratio - 0.5)); }

bool Inside(double dx, double dy, double radiusX, double radiusY) {
    return (dx / radiusX) * (dx / radiusX) + (dy / radiusY) * (dy / radiusY) < 1;
}

void DrawDisc(QImage &target, QPoint origin, const Disc &disc, QRgb fill, QRgb ring,
              QRgb background) {
    const double ratio = target.devicePixelRatio();
    const int top = std::max(DeviceEdge(origin.y(), ratio), 0);
    const int bottom = std::min(DeviceEdge(origin.y() + disc.size, ratio), target.height());
    const int left = std::max(DeviceEdge(origin.x(), ratio), 0);
    const int right = std::min(DeviceEdge(origin.x() + disc.size, ratio), target.width());
    for (int y = top; y < bottom; ++y) {
        auto *line = reinterpret_cast<QRgb *>(target.scanLine(y));
        const double dy = (y + 0.5) / ratio - origin.y() - disc.centreY;
        for (int x = left; x < right; ++x) {
            const double dx = (x + 0.5) / ratio - origin.x() - disc.centreX;
            line[x] = Inside(dx, dy, disc.innerX, disc.innerY)   ? fill
                      : Inside(dx, dy, disc.outerX, disc.outerY) ? ring
                                                                 : background;
        }
    }
}
} // namespace

void DrawLed(QImage &target, QPoint origin, int squareSize, LedShape shape) {
    Disc disc = kLedDiscs[0];
    for (const Disc &candidate : kLedDiscs)
        if (candidate.size == squareSize)
            disc = candidate;
    // Where a device pixel spans two logical ones or more, the ring, under one logical pixel
    // wide, still takes whole pixels: around a lit disc as many as the disc or more, a
    // red-and-black checkerboard. A lit LED there is its disc alone, out to the ring's middle,
    // as the eye sees a small LED; a dark one keeps its ring, the only mark it has.
    if (shape == LedShape::Lit && target.devicePixelRatio() < 0.5) {
        disc.innerX = disc.innerY = disc.outerX = disc.outerY = (disc.innerX + disc.outerX) / 2;
    }
    DrawDisc(target, origin, disc, shape == LedShape::Lit ? kLedRed : kWhite,
             shape == LedShape::Blank ? kWhite : kBlack, kWhite);
}

void DrawLamp(QImage &target, QPoint origin, bool open) {
    DrawDisc(target, origin, kLampDisc, open ? kLampGreen : kLampRed, kBlack, kTransparent);
}
