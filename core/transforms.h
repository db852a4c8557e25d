#pragma once

#include "core/frame.h"

// The whole field seen as one picture of 40 x 7 dots: x = 5 * cell + column runs 0-39 from the
// left edge of cell 0 to the right edge of cell 7, and y = row runs 0-6 from the top. The
// transforms below change the frame in place and keep every dot 0 or 1.
inline constexpr int kPictureWidth = kCells * kColumns;
inline constexpr int kPictureHeight = kRows;

// The dot at picture position x (0-39), y (0-6).
int PictureDot(const DotMatrixFrame &frame, int x, int y);
// Lights the dot at x, y when value is non-zero and darkens it otherwise.
void SetPictureDot(DotMatrixFrame &frame, int x, int y, int value);

// Moves every dot one step, with wrap-around: what leaves one edge of the picture enters at the
// opposite edge (x 39 to x 0 for ShiftRight, y 6 to y 0 for ShiftDown), and dots cross cell
// borders as if the cells had no gaps.
void ShiftLeft(DotMatrixFrame &frame);
void ShiftRight(DotMatrixFrame &frame);
void ShiftUp(DotMatrixFrame &frame);
void ShiftDown(DotMatrixFrame &frame);
// Lit dots become dark and dark dots lit.
void Invert(DotMatrixFrame &frame);
// Mirrors the whole picture: x becomes 39 - x, so cell 0 and cell 7 trade places, each reversed.
void MirrorLeftRight(DotMatrixFrame &frame);
// Mirrors the picture: y becomes 6 - y.
void MirrorTopBottom(DotMatrixFrame &frame);
