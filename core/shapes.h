#pragma once

#include "core/frame.h"
#include "core/transforms.h"

#include <cstdint>
#include <vector>

// The drawing tools and the rectangular selection on the 40 x 7 picture of transforms.h. Every
// function changes the frame in place and keeps every dot 0 or 1; a value lights a dot when it is
// non-zero and darkens it otherwise. Points may lie anywhere in the range of int: what falls
// outside x 0-39, y 0-6 is clipped, so a shape partly off the picture draws its visible part and
// nothing is ever written out of range. The picture has no gaps between cells: x 4 and x 5 are
// neighbours like any two columns.

struct PicturePoint {
    int x = 0;
    int y = 0;
};

enum class ShapeStyle { Outline, Filled };

// Sets every dot of the Bresenham line from one end to the other, both ends included: one dot in
// each column the line spans when it spans at least as many columns as rows, one in each row
// otherwise, each the dot nearest to the exact line (of two as near, the one toward the right
// end, or toward the lower end when the line is steeper than 45 degrees). From and to may be
// swapped: a line and its reverse set the same dots. A line from a point to itself is that dot.
void DrawLine(DotMatrixFrame &frame, PicturePoint from, PicturePoint to, int value);

// The rectangle whose opposite corners are the two points, in either order, both included: its
// four sides one dot wide, or every dot inside it when filled. A rectangle one dot wide or high is
// a line, and one with both corners on the same point is that dot.
void DrawRectangle(DotMatrixFrame &frame, PicturePoint corner, PicturePoint opposite, int value,
                   ShapeStyle style);

// The ellipse inscribed in the rectangle between two corners, in either order: it touches the
// middle of each of the rectangle's sides and never leaves it. The outline is one 8-connected ring
// without gaps, symmetric left-right and top-bottom about the rectangle's centre; filled, it is
// the outline and every dot between its left and right ends on each row. A rectangle one dot wide
// or high gives the line that fills it. A corner more than kEllipseReach dots beyond an edge of
// the picture is taken as that far, so the arithmetic stays exact; no window reaches that far.
inline constexpr int kEllipseReach = 1 << 14;
void DrawEllipse(DotMatrixFrame &frame, PicturePoint corner, PicturePoint opposite, int value,
                 ShapeStyle style);

// Gives the 4-connected region of dots that share the start dot's value (up, down, left and right
// across the whole picture, cell borders included) the new value. Nothing changes when the start
// lies outside the picture or the start dot already has the value.
void FloodFill(DotMatrixFrame &frame, PicturePoint start, int value);

// A rectangle of picture dots. The functions below first clip a selection to the picture, so a
// caller may pass one that reaches past an edge; a width or height of 0 or less selects nothing.
struct PictureSelection {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    bool operator==(const PictureSelection &) const = default;
};

// The part of the selection on the picture; all four members are 0 when nothing of it is.
PictureSelection ClippedSelection(PictureSelection selection);
// The selection between two corners, in either order, both included, clipped to the picture.
PictureSelection SelectionBetween(PicturePoint corner, PicturePoint opposite);

// The dots of a selection, row by row: the dot at x, y of the clip is dots[x + width * y], 0 or 1.
struct PictureClip {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> dots;

    bool operator==(const PictureClip &) const = default;
};

// The dots of the clipped selection; an empty clip (0 x 0) when nothing is selected.
PictureClip CopySelection(const DotMatrixFrame &frame, PictureSelection selection);
// Writes the clip with its top left dot at the point, dark dots too (it is opaque); what falls
// off the picture is dropped. A clip whose dots are not width * height in number pastes nothing.
void PasteClip(DotMatrixFrame &frame, const PictureClip &clip, PicturePoint at);
// Darkens every selected dot.
void DeleteSelection(DotMatrixFrame &frame, PictureSelection selection);
// Moves the selected dots by dx, dy: the dots they leave become dark, the dots they land on are
// replaced (dark ones included), and those moved past an edge are lost. The source and the
// target may overlap. Returns where the dots are now, clipped to the picture, so that moving
// that on moves the same dots again.
PictureSelection MoveSelection(DotMatrixFrame &frame, PictureSelection selection, int dx, int dy);
// Mirrors the selected dots within the selection; the rest of the picture is left as it was.
void MirrorSelectionLeftRight(DotMatrixFrame &frame, PictureSelection selection);
void MirrorSelectionTopBottom(DotMatrixFrame &frame, PictureSelection selection);
// Lit dots of the selection become dark and dark dots lit.
void InvertSelection(DotMatrixFrame &frame, PictureSelection selection);
