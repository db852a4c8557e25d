#include "media/field_picture.h"

#include "media/led_look.h"

#include <algorithm>

QImage FieldPicture(const DotMatrixFrame &frame, bool grid, int scale, bool cellsApart) {
    // The LEDs are drawn as the window draws them, in 10 px squares, at the ratio that makes each
    // square scale pixels wide.
    constexpr int kSquare = 10;
    const double ratio = double(std::clamp(scale, kMinPictureScale, kMaxPictureScale)) / kSquare;
    // A gap is one LED square, so it scales with the dots and needs no colour of its own.
    const int gap = cellsApart ? 1 : 0;
    const QSize size((kCells * kColumns + (kCells - 1) * gap + 2) * kSquare, (kRows + 2) * kSquare);
    QImage picture(size * ratio, QImage::Format_RGB32);
    picture.fill(Qt::white);
    picture.setDevicePixelRatio(ratio);
    for (int cell = 0; cell < kCells; ++cell)
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column) {
                const QPoint origin((1 + (kColumns + gap) * cell + column) * kSquare,
                                    (1 + row) * kSquare);
                const bool lit = frame.Dot(cell, row, column) != 0;
                DrawLed(picture, origin, kSquare,
                        lit    ? LedShape::Lit
                        : grid ? LedShape::Ring
                               : LedShape::Blank);
            }
    // A picture to save is plain pixels.
    picture.setDevicePixelRatio(1);
    return picture;
}
