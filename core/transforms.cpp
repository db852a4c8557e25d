/*
 * Maps picture coordinates to a cell, row and column of the frame. Every whole-picture transform
 * except Invert goes through Remap, which fills each dot from a copy of the old frame at the
 * position a lambda names.
 */
#include "core/transforms.h"

#include <utility>

namespace {

// Builds the new frame from a copy of the old one, so a dot is never read after it was moved.
template <typename Source> void Remap(DotMatrixFrame &frame, Source source) {
    const DotMatrixFrame old = frame;
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x) {
            const auto [fromX, fromY] = source(x, y);
            SetPictureDot(frame, x, y, PictureDot(old, fromX, fromY));
        }
}

// Adds size before taking the remainder, so -1 wraps to size - 1; this holds for values from -size
// upward.
int Wrap(int value, int size) { return (value + size) % size; }

} // namespace

int PictureDot(const DotMatrixFrame &frame, int x, int y) {
    // With 5 columns to a cell, x 12 is cell 2, column 2.
    return frame.Dot(x / kColumns, y, x % kColumns);
}

void SetPictureDot(DotMatrixFrame &frame, int x, int y, int value) {
    frame.Set(x / kColumns, y, x % kColumns, value);
}

void ShiftLeft(DotMatrixFrame &frame) {
    // Each dot takes its right neighbour's value, so the picture moves left, and x 39 takes the
    // value of x 0.
    Remap(frame, [](int x, int y) { return std::pair{Wrap(x + 1, kPictureWidth), y}; });
}

void ShiftRight(DotMatrixFrame &frame) {
    Remap(frame, [](int x, int y) { return std::pair{Wrap(x - 1, kPictureWidth), y}; });
}

void ShiftUp(DotMatrixFrame &frame) {
    Remap(frame, [](int x, int y) { return std::pair{x, Wrap(y + 1, kPictureHeight)}; });
}

void ShiftDown(DotMatrixFrame &frame) {
    Remap(frame, [](int x, int y) { return std::pair{x, Wrap(y - 1, kPictureHeight)}; });
}

void Invert(DotMatrixFrame &frame) {
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x)
            SetPictureDot(frame, x, y, PictureDot(frame, x, y) == 0);
}

void MirrorLeftRight(DotMatrixFrame &frame) {
    Remap(frame, [](int x, int y) { return std::pair{kPictureWidth - 1 - x, y}; });
}

void MirrorTopBottom(DotMatrixFrame &frame) {
    Remap(frame, [](int x, int y) { return std::pair{x, kPictureHeight - 1 - y}; });
}
