#include "core/shapes.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// Coordinates are widened before any sum or difference, so that points anywhere in the range of
// int neither overflow nor wrap onto the picture.
using Wide = std::int64_t;

bool OnPicture(Wide x, Wide y) {
    return x >= 0 && x < kPictureWidth && y >= 0 && y < kPictureHeight;
}

void SetIfOnPicture(DotMatrixFrame &frame, Wide x, Wide y, int value) {
    if (OnPicture(x, y))
        SetPictureDot(frame, static_cast<int>(x), static_cast<int>(y), value);
}

// Sets the dots from x first to x last of row y, both included, those on the picture only; the
// loop runs over the visible part, however long the span.
void SetSpan(DotMatrixFrame &frame, Wide y, Wide first, Wide last, int value) {
    if (y < 0 || y >= kPictureHeight)
        return;
    for (Wide x = std::max<Wide>(first, 0); x <= std::min<Wide>(last, kPictureWidth - 1); ++x)
        SetPictureDot(frame, static_cast<int>(x), static_cast<int>(y), value);
}

PictureSelection Clipped(Wide left, Wide top, Wide width, Wide height) {
    if (width <= 0 || height <= 0)
        return {};
    const Wide first = std::max<Wide>(left, 0);
    const Wide end = std::min<Wide>(left + width, kPictureWidth);
    const Wide firstRow = std::max<Wide>(top, 0);
    const Wide endRow = std::min<Wide>(top + height, kPictureHeight);
    if (first >= end || firstRow >= endRow)
        return {};
    return {static_cast<int>(first), static_cast<int>(firstRow), static_cast<int>(end - first),
            static_cast<int>(endRow - firstRow)};
}

void Paste(DotMatrixFrame &frame, const PictureClip &clip, Wide atX, Wide atY) {
    if (clip.width < 0 || clip.height < 0 ||
        clip.dots.size() != static_cast<std::size_t>(clip.width) * clip.height)
        return;
    const Wide firstColumn = std::max<Wide>(0, -atX);
    const Wide endColumn = std::min<Wide>(clip.width, kPictureWidth - atX);
    const Wide firstRow = std::max<Wide>(0, -atY);
    const Wide endRow = std::min<Wide>(clip.height, kPictureHeight - atY);
    for (Wide row = firstRow; row < endRow; ++row)
        for (Wide column = firstColumn; column < endColumn; ++column)
            SetPictureDot(frame, static_cast<int>(atX + column), static_cast<int>(atY + row),
                          clip.dots[static_cast<std::size_t>(column + clip.width * row)]);
}

template <typename Visit> void ForEachSelected(PictureSelection selection, Visit visit) {
    const PictureSelection s = ClippedSelection(selection);
    for (int y = s.top; y < s.top + s.height; ++y)
        for (int x = s.left; x < s.left + s.width; ++x)
            visit(x, y);
}

} // namespace

void DrawLine(DotMatrixFrame &frame, PicturePoint from, PicturePoint to, int value) {
    // Walk along the major axis, x unless the line is steep, one dot per step.
    const bool steep = std::abs(Wide{to.y} - from.y) > std::abs(Wide{to.x} - from.x);
    const auto major = [steep](PicturePoint p) -> Wide { return steep ? p.y : p.x; };
    const auto minor = [steep](PicturePoint p) -> Wide { return steep ? p.x : p.y; };
    // Always from the end with the smaller major coordinate, so that ties round the same way
    // whichever end the caller gave first.
    if (major(to) < major(from))
        std::swap(from, to);
    const Wide start = major(from);
    const Wide length = major(to) - start;
    const Wide rise = minor(to) - minor(from);
    const auto climb = static_cast<std::uint64_t>(rise < 0 ? -rise : rise);
    // Each step's minor coordinate is computed on its own (Bresenham's choice is the exact line
    // rounded to the nearest dot), so only the steps on the picture are taken, and the work is
    // bounded by the picture however far the ends lie. Both factors are below 2^32, so the
    // product is exact in 64 unsigned bits.
    const Wide majorSize = steep ? kPictureHeight : kPictureWidth;
    const Wide first = std::max<Wide>(0, -start);
    const Wide last = std::min<Wide>(length, majorSize - 1 - start);
    for (Wide step = first; step <= last; ++step) {
        const auto run = static_cast<std::uint64_t>(length);
        const Wide offset =
            run == 0
                ? 0
                : static_cast<Wide>((static_cast<std::uint64_t>(step) * climb + run / 2) / run);
        const Wide across = rise < 0 ? minor(from) - offset : minor(from) + offset;
        if (steep)
            SetIfOnPicture(frame, across, start + step, value);
        else
            SetIfOnPicture(frame, start + step, across, value);
    }
}

void DrawRectangle(DotMatrixFrame &frame, PicturePoint corner, PicturePoint opposite, int value,
                   ShapeStyle style) {
    const Wide left = std::min(corner.x, opposite.x);
    const Wide right = std::max(corner.x, opposite.x);
    const Wide top = std::min(corner.y, opposite.y);
    const Wide bottom = std::max(corner.y, opposite.y);
    for (Wide y = std::max<Wide>(top, 0); y <= std::min<Wide>(bottom, kPictureHeight - 1); ++y) {
        if (style == ShapeStyle::Filled || y == top || y == bottom) {
            SetSpan(frame, y, left, right, value);
        } else {
            SetIfOnPicture(frame, left, y, value);
            SetIfOnPicture(frame, right, y, value);
        }
    }
}

void DrawEllipse(DotMatrixFrame &frame, PicturePoint corner, PicturePoint opposite, int value,
                 ShapeStyle style) {
    const auto reach = [](int v, Wide size) {
        return std::clamp<Wide>(v, -kEllipseReach, size - 1 + kEllipseReach);
    };
    const Wide left = std::min(reach(corner.x, kPictureWidth), reach(opposite.x, kPictureWidth));
    const Wide right = std::max(reach(corner.x, kPictureWidth), reach(opposite.x, kPictureWidth));
    const Wide top = std::min(reach(corner.y, kPictureHeight), reach(opposite.y, kPictureHeight));
    const Wide bottom =
        std::max(reach(corner.y, kPictureHeight), reach(opposite.y, kPictureHeight));

    // Offsets from the centre are doubled, so that a box of even width or height needs no
    // halves: dot x lies at u = 2x - (left + right), and the box's ends at u = -a and u = a.
    // The curve runs through the middle dot (or pair of dots) of each side of the box.
    const Wide a = right - left;
    const Wide b = bottom - top;
    const auto plot = [&](Wide u, Wide v) {
        for (const Wide y : {(top + bottom - v) / 2, (top + bottom + v) / 2}) {
            if (style == ShapeStyle::Filled) {
                SetSpan(frame, y, (left + right - u) / 2, (left + right + u) / 2, value);
            } else {
                SetIfOnPicture(frame, (left + right - u) / 2, y, value);
                SetIfOnPicture(frame, (left + right + u) / 2, y, value);
            }
        }
    };
    // Strictly inside the curve u^2 / a^2 + v^2 / b^2 = 1. With the corners within reach, a and
    // b are at most 2 * kEllipseReach + 39 and every term is below 2^62.
    const Wide aa = a * a;
    const Wide bb = b * b;
    const auto inside = [&](Wide u, Wide v) { return u * u * bb + v * v * aa < aa * bb; };

    // The midpoint walk over the top right quarter, from the top of the box to its right side,
    // each step to a neighbouring dot, so the ring has no gaps; the other quarters are its mirror
    // images, so it is symmetric. A box one dot wide or high only ever takes the forced steps.
    Wide u = a % 2;
    Wide v = b;
    const Wide lastV = b % 2;
    plot(u, v);
    while (u < a || v > lastV) {
        if (u == a) {
            v -= 2;
        } else if (v == lastV) {
            u += 2;
        } else if (u * bb < v * aa) {
            // Flatter than 45 degrees: always right, and down as well once the curve passes
            // below the midpoint between the two candidates.
            if (!inside(u + 2, v - 1))
                v -= 2;
            u += 2;
        } else {
            // Steeper: always down, and right as well while the curve passes right of the
            // midpoint.
            if (inside(u + 1, v - 2))
                u += 2;
            v -= 2;
        }
        plot(u, v);
    }
}

void FloodFill(DotMatrixFrame &frame, PicturePoint start, int value) {
    if (!OnPicture(start.x, start.y))
        return;
    const int replaced = PictureDot(frame, start.x, start.y);
    const int fill = value != 0 ? 1 : 0;
    if (replaced == fill)
        return;
    // Each dot is filled when it is queued, so none is queued twice and the queue never holds
    // more than the picture's 280 dots.
    std::vector<PicturePoint> pending{start};
    SetPictureDot(frame, start.x, start.y, fill);
    while (!pending.empty()) {
        const PicturePoint p = pending.back();
        pending.pop_back();
        for (const PicturePoint n : {PicturePoint{p.x - 1, p.y}, PicturePoint{p.x + 1, p.y},
                                     PicturePoint{p.x, p.y - 1}, PicturePoint{p.x, p.y + 1}}) {
            if (OnPicture(n.x, n.y) && PictureDot(frame, n.x, n.y) == replaced) {
                SetPictureDot(frame, n.x, n.y, fill);
                pending.push_back(n);
            }
        }
    }
}

PictureSelection ClippedSelection(PictureSelection selection) {
    return Clipped(selection.left, selection.top, selection.width, selection.height);
}

PictureSelection SelectionBetween(PicturePoint corner, PicturePoint opposite) {
    const Wide left = std::min(corner.x, opposite.x);
    const Wide top = std::min(corner.y, opposite.y);
    return Clipped(left, top, Wide{std::max(corner.x, opposite.x)} - left + 1,
                   Wide{std::max(corner.y, opposite.y)} - top + 1);
}

PictureClip CopySelection(const DotMatrixFrame &frame, PictureSelection selection) {
    const PictureSelection s = ClippedSelection(selection);
    PictureClip clip{s.width, s.height, {}};
    clip.dots.reserve(static_cast<std::size_t>(s.width) * s.height);
    ForEachSelected(s, [&](int x, int y) {
        clip.dots.push_back(static_cast<std::uint8_t>(PictureDot(frame, x, y)));
    });
    return clip;
}

void PasteClip(DotMatrixFrame &frame, const PictureClip &clip, PicturePoint at) {
    Paste(frame, clip, at.x, at.y);
}

void DeleteSelection(DotMatrixFrame &frame, PictureSelection selection) {
    ForEachSelected(selection, [&](int x, int y) { SetPictureDot(frame, x, y, 0); });
}

PictureSelection MoveSelection(DotMatrixFrame &frame, PictureSelection selection, int dx, int dy) {
    const PictureSelection s = ClippedSelection(selection);
    // Lifted whole before anything is written, so an overlapping move reads no dot it has
    // already moved.
    const PictureClip clip = CopySelection(frame, s);
    DeleteSelection(frame, s);
    const Wide x = Wide{s.left} + dx;
    const Wide y = Wide{s.top} + dy;
    Paste(frame, clip, x, y);
    return Clipped(x, y, s.width, s.height);
}

void MirrorSelectionLeftRight(DotMatrixFrame &frame, PictureSelection selection) {
    const PictureSelection s = ClippedSelection(selection);
    for (int y = s.top; y < s.top + s.height; ++y)
        for (int left = s.left, right = s.left + s.width - 1; left < right; ++left, --right) {
            const int dot = PictureDot(frame, left, y);
            SetPictureDot(frame, left, y, PictureDot(frame, right, y));
            SetPictureDot(frame, right, y, dot);
        }
}

void MirrorSelectionTopBottom(DotMatrixFrame &frame, PictureSelection selection) {
    const PictureSelection s = ClippedSelection(selection);
    for (int x = s.left; x < s.left + s.width; ++x)
        for (int top = s.top, bottom = s.top + s.height - 1; top < bottom; ++top, --bottom) {
            const int dot = PictureDot(frame, x, top);
            SetPictureDot(frame, x, top, PictureDot(frame, x, bottom));
            SetPictureDot(frame, x, bottom, dot);
        }
}

void InvertSelection(DotMatrixFrame &frame, PictureSelection selection) {
    ForEachSelected(selection, [&](int x, int y) {
        SetPictureDot(frame, x, y, PictureDot(frame, x, y) == 0 ? 1 : 0);
    });
}
