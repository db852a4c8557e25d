/*
 * Checks the dot-matrix frame's layout and column codes: dots are indexed cell by cell, then by
 * row, then by column; each column of a cell encodes to one byte whose bits stand for its rows;
 * and decoding, toggling and clearing round-trip through that encoding.
 */
#include "core/frame.h"
#include "tests/support/picture.h"

#include <gtest/gtest.h>

namespace {

TEST(Frame, IndexIsColumnPlusFiveRowsPlusThirtyFiveCells) {
    // Index(cell, row, column) is 35 · cell + 5 · row + column, so (1, 2, 0) gives 35 + 10 + 0 =
    // 45 and (3, 6, 4) gives 105 + 30 + 4 = 139. The toggle test below relies on the value 139.
    EXPECT_EQ(DotMatrixFrame::Index(1, 2, 0), 45);
    EXPECT_EQ(DotMatrixFrame::Index(3, 6, 4), 139);
    EXPECT_EQ(DotMatrixFrame::Index(7, 6, 4), 279);
}

TEST(Frame, ClearedAndFullFramesEncodeToUniformCodes) {
    EXPECT_EQ(DotMatrixFrame{}.EncodeAll(), ColumnSequence{});
    ColumnSequence full;
    // A fully lit column encodes to 0xFE and not 0xFF, because bit 0 stands for no row.
    full.fill(0xFE);
    EXPECT_EQ(AllLit().EncodeAll(), full);
    DotMatrixFrame cleared = AllLit();
    cleared.Clear();
    EXPECT_EQ(cleared, DotMatrixFrame{});
}

// Which rows are lit in one column, and the code that column encodes to.
struct ColumnCase {
    const char *name;
    std::array<int, kRows> rows;
    ColumnCode code;
};

// Row r is bit 7 − r, as the single-row cases show: row 0 gives 0x80, row 2 gives 0x20 and row 6
// gives 0x02.
const ColumnCase kColumnCases[] = {
    {"dark", {0, 0, 0, 0, 0, 0, 0}, 0x00},
    {"top row only", {1, 0, 0, 0, 0, 0, 0}, 0x80},
    {"bottom row only", {0, 0, 0, 0, 0, 0, 1}, 0x02},
    {"row 2 only", {0, 0, 1, 0, 0, 0, 0}, 0x20},
    {"upper half", {1, 1, 1, 1, 0, 0, 0}, 0xF0},
    {"alternate rows", {1, 0, 1, 0, 1, 0, 1}, 0xAA},
    {"all rows", {1, 1, 1, 1, 1, 1, 1}, 0xFE},
};

TEST(Frame, EncodesAndDecodesEachColumnByTheRowTable) {
    for (const auto &c : kColumnCases) {
        SCOPED_TRACE(c.name);
        DotMatrixFrame frame;
        for (int row = 0; row < kRows; ++row)
            if (c.rows[row])
                frame.Toggle(6, row, 3);
        EXPECT_EQ(frame.EncodeColumn(6, 3), c.code);
        // EncodeAll lists codes cell by cell with 5 columns each, so cell 6, column 3 is at 5 · 6
        // + 3 = 33.
        EXPECT_EQ(frame.EncodeAll()[5 * 6 + 3], c.code);

        DotMatrixFrame decoded;
        decoded.DecodeColumn(6, 3, c.code);
        EXPECT_EQ(decoded, frame);
    }
}

TEST(Frame, DecodeIgnoresBitZeroAndTouchesOnlyItsColumn) {
    DotMatrixFrame frame = AllLit();
    // 0x01 holds only bit 0, which no row uses, so the column goes dark and does not keep its lit
    // rows.
    frame.DecodeColumn(2, 1, 0x01);
    for (int row = 0; row < kRows; ++row)
        EXPECT_EQ(frame.Dot(2, row, 1), 0);
    frame.DecodeColumn(2, 1, 0xFF);
    EXPECT_EQ(frame, AllLit());
    EXPECT_EQ(frame.EncodeColumn(2, 1), 0xFE);

    DotMatrixFrame lone;
    lone.DecodeColumn(4, 0, 0xFE);
    for (int index = 0; index < kDots; ++index) {
        // Column 0 of cell 4 covers indexes 140 to 174 whose remainder mod 5 is 0, one for each
        // row.
        const bool inColumn = index / 35 == 4 && index % 5 == 0;
        EXPECT_EQ(lone.DotAt(index), inColumn ? 1 : 0) << "index " << index;
    }
}

TEST(Frame, ToggleChangesExactlyOneDotAndTwiceRestoresIt) {
    DotMatrixFrame frame;
    frame.Toggle(3, 6, 4);
    for (int index = 0; index < kDots; ++index)
        EXPECT_EQ(frame.DotAt(index), index == 139 ? 1 : 0) << "index " << index;
    EXPECT_EQ(frame.EncodeColumn(3, 4), 0x02);
    frame.Toggle(3, 6, 4);
    EXPECT_EQ(frame, DotMatrixFrame{});
}

} // namespace
