#pragma once

#include "core/frame.h"

#include <QImage>

// Pictures of the field for files: PNG and GIF exports.

// The pixels per dot of a picture of the field, 1-20; the window's own is 10.
inline constexpr int kMinPictureScale = 1;
inline constexpr int kMaxPictureScale = 20;
inline constexpr int kDefaultPictureScale = 10;

// A picture of the field as the window shows it (cells side by side, each LED lit, ringed while
// grid is on, or blank), with a white margin of one LED around it, at scale pixels per dot
// (clamped to 1-20): 42 x 9 dots' worth, so 420 x 90 pixels at the default. With cellsApart the
// cells stand one LED apart, in the margin's white, as the display's modules do: 49 x 9 dots'
// worth. Format_RGB32.
QImage FieldPicture(const DotMatrixFrame &frame, bool grid, int scale = kDefaultPictureScale,
                    bool cellsApart = false);
