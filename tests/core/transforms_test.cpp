/*
 * Checks the whole-frame transforms on a 40 by 7 picture made of eight cells, each five dots wide,
 * with '|' marking the cell borders. The first table compares each transform's effect on kEdges
 * with a drawn expected picture. The second table checks that a step changes a random frame, and
 * that repeating it or following it with its opposite gives the frame back. The last test checks
 * that picture coordinates run across cells and map to the right cell and column.
 */
#include "core/transforms.h"

#include "tests/support/picture.h"
#include "tests/support/random_frames.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Dots on every edge and on both sides of a cell border, so a shift or mirror that works per cell
// or forgets to wrap shows.
const Picture kEdges = {
    "#....|....#|.....|.....|.....|.....|.....|.....",
    "....#|#....|.....|.....|.....|.....|.....|.....",
    ".....|.....|.....|.....|.....|.....|.....|.....",
    ".....|.....|.....|.....|##...|.....|.....|.....",
    ".....|.....|.....|.....|.....|.....|.....|.....",
    ".....|.....|.....|.....|.....|.....|.....|.....",
    ".....|.....|.....|.....|.....|.....|.....|....#",
};

// What each transform makes of kEdges.
struct TransformCase {
    // This name goes to SCOPED_TRACE, so a failure names the transform.
    const char *name;
    void (*transform)(DotMatrixFrame &);
    // This is the picture expected after one call of the transform on kEdges.
    Picture output;
};

// For shift left, the dot at column 0 of row 0 wraps to column 39, and the dot at column 9 moves
// to 8 across a cell border. For mirror left-right, column x goes to 39-x, so 9 becomes 30.
const TransformCase kTransformCases[] = {
    {"shift left",
     ShiftLeft,
     {
         ".....|...#.|.....|.....|.....|.....|.....|....#",
         "...##|.....|.....|.....|.....|.....|.....|.....",
         ".....|.....|.....|.....|.....|.....|.....|.....",
         ".....|.....|.....|....#|#....|.....|.....|.....",
         ".....|.....|.....|.....|.....|.....|.....|.....",
         ".....|.....|.....|.....|.....|.....|.....|.....",
         ".....|.....|.....|.....|.....|.....|.....|...#.",
     }},
    {"shift right",
     ShiftRight,
     {
         ".#...|.....|#....|.....|.....|.....|.....|.....",
         ".....|##...|.....|.....|.....|.....|.....|.....",
         ".....|.....|.....|.....|.....|.....|.....|.....",
         ".....|.....|.....|.....|.##..|.....|.....|.....",
         ".....|.....|.....|.....|.....|.....|.....|.....",
         ".....|.....|.....|.....|.....|.....|.....|.....",
         "#....|.....|.....|.....|.....|.....|.....|.....",
     }},
    {"shift up",
     ShiftUp,
     {
         "....#|#....|.....|.....|.....|.....|.....|.....",
         ".....|.....|.....|.....|.....|.....|.....|.....",
         ".....|.....|.....|.....|##...|.....|.....|.....",
         ".....|.....|.....|.....|.....|.....|.....|.....",
         ".....|.....|.....|.....|.....|.....|.....|.....",
         ".....|.....|.....|.....|.....|.....|.....|....#",
         "#....|....#|.....|.....|.....|.....|.....|.....",
     }},
    {"shift down",
     ShiftDown,
     {
         ".....|.....|.....|.....|.....|.....|.....|....#",
         "#....|....#|.....|.....|.....|.....|.....|.....",
         "....#|#....|.....|.....|.....|.....|.....|.....",
         ".....|.....|.....|.....|.....|.....|.....|.....",
         ".....|.....|.....|.....|##...|.....|.....|.....",
         ".....|.....|.....|.....|.....|.....|.....|.....",
         ".....|.....|.....|.....|.....|.....|.....|.....",
     }},
    {"mirror left-right",
     MirrorLeftRight,
     {
         ".....|.....|.....|.....|.....|.....|#....|....#",
         ".....|.....|.....|.....|.....|.....|....#|#....",
         ".....|.....|.....|.....|.....|.....|.....|.....",
         ".....|.....|.....|...##|.....|.....|.....|.....",
         ".....|.....|.....|.....|.....|.....|.....|.....",
         ".....|.....|.....|.....|.....|.....|.....|.....",
         "#....|.....|.....|.....|.....|.....|.....|.....",
     }},
    {"mirror top-bottom",
     MirrorTopBottom,
     {
         ".....|.....|.....|.....|.....|.....|.....|....#",
         ".....|.....|.....|.....|.....|.....|.....|.....",
         ".....|.....|.....|.....|.....|.....|.....|.....",
         ".....|.....|.....|.....|##...|.....|.....|.....",
         ".....|.....|.....|.....|.....|.....|.....|.....",
         "....#|#....|.....|.....|.....|.....|.....|.....",
         "#....|....#|.....|.....|.....|.....|.....|.....",
     }},
    {"invert",
     Invert,
     {
         ".####|####.|#####|#####|#####|#####|#####|#####",
         "####.|.####|#####|#####|#####|#####|#####|#####",
         "#####|#####|#####|#####|#####|#####|#####|#####",
         "#####|#####|#####|#####|..###|#####|#####|#####",
         "#####|#####|#####|#####|#####|#####|#####|#####",
         "#####|#####|#####|#####|#####|#####|#####|#####",
         "#####|#####|#####|#####|#####|#####|#####|####.",
     }},
};

TEST(Transforms, EachMovesThePictureAsOneFortyBySevenField) {
    for (const auto &c : kTransformCases) {
        SCOPED_TRACE(c.name);
        DotMatrixFrame frame = FrameOf(kEdges);
        c.transform(frame);
        // Drawn turns the frames into pictures, so a failure prints both pictures rather than raw
        // bytes.
        EXPECT_EQ(Drawn(frame), Drawn(FrameOf(c.output)));
    }
}

// A transform repeated, or followed by its opposite, gives the frame back; one step alone must
// not, or the first table would pass for a transform that does nothing.
struct CycleCase {
    // This name goes to SCOPED_TRACE, so a failure names the cycle.
    const char *name;
    void (*step)(DotMatrixFrame &);
    // back is null when the step alone, repeated, makes the cycle.
    void (*back)(DotMatrixFrame &);
    // times counts every call of step, including the first.
    int times;
};

// 40 is the picture's width and 7 its height, so that many shifts wrap every dot back to where it
// started.
const CycleCase kCycleCases[] = {
    {"left then right", ShiftLeft, ShiftRight, 1},
    {"up then down", ShiftUp, ShiftDown, 1},
    {"40 steps left", ShiftLeft, nullptr, 40},
    {"40 steps right", ShiftRight, nullptr, 40},
    {"7 steps up", ShiftUp, nullptr, 7},
    {"7 steps down", ShiftDown, nullptr, 7},
    {"invert twice", Invert, nullptr, 2},
    {"mirror left-right twice", MirrorLeftRight, nullptr, 2},
    {"mirror top-bottom twice", MirrorTopBottom, nullptr, 2},
};

TEST(Transforms, CyclesAndOppositesRestoreAnyFrame) {
    // The fixed seed gives the same random frames on every run, so the EXPECT_NE after one step
    // cannot pass or fail by chance from one run to the next.
    std::mt19937 random(42);
    for (const auto &c : kCycleCases) {
        SCOPED_TRACE(c.name);
        const DotMatrixFrame start = RandomFrame(random);
        DotMatrixFrame frame = start;
        c.step(frame);
        EXPECT_NE(frame, start);
        // The count starts at 1 because step has already run once before the check.
        for (int i = 1; i < c.times; ++i)
            c.step(frame);
        if (c.back != nullptr)
            c.back(frame);
        EXPECT_EQ(Drawn(frame), Drawn(start));
    }
}

TEST(Transforms, PictureCoordinatesRunAcrossCells) {
    DotMatrixFrame frame;
    // Column 5 of the picture is cell 1, column 0, because 5/5 is 1 and 5%5 is 0. Column 39 is
    // cell 7, column 4, and Dot takes cell, row and column in that order.
    SetPictureDot(frame, 5, 2, 7);
    SetPictureDot(frame, 39, 6, 1);
    EXPECT_EQ(frame.Dot(1, 2, 0), 1); // any non-zero value lights, and is stored as 1
    EXPECT_EQ(frame.Dot(7, 6, 4), 1);
    EXPECT_EQ(PictureDot(frame, 5, 2), 1);
    // Column 4 is the last column of cell 0, just across the border, and must stay dark.
    EXPECT_EQ(PictureDot(frame, 4, 2), 0);
    // Writing 0 darkens the dot again through the same mapping.
    SetPictureDot(frame, 5, 2, 0);
    EXPECT_EQ(frame.Dot(1, 2, 0), 0);
}

} // namespace
