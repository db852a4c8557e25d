#include "core/font.h"

#include "tests/support/picture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

std::string Printable() {
    std::string all;
    for (int c = kFirstGlyph; c <= kLastGlyph; ++c)
        all += static_cast<char>(c);
    return all;
}

TEST(Font, EveryGlyphFitsItsCellAndEncodesWithBitZeroClear) {
    int position = 0;
    for (const char c : Printable()) {
        SCOPED_TRACE(std::string("glyph '") + c + "'");
        const Glyph &glyph = GlyphOf(c);
        for (const std::string_view row : glyph)
            ASSERT_EQ(row.size(), std::size_t(kColumns));

        // Each glyph goes to a different cell, behind blanks, so that drawing at an offset counts.
        const int cell = position++ % kCells;
        DotMatrixFrame frame;
        DrawText(frame, std::string(cell, ' ') + c);
        for (int k = 0; k < kCells; ++k)
            for (int row = 0; row < kRows; ++row)
                for (int column = 0; column < kColumns; ++column) {
                    const int lit = k == cell && glyph[row][column] == '#';
                    EXPECT_EQ(frame.Dot(k, row, column), lit)
                        << "cell " << k << " row " << row << " column " << column;
                }
        for (const ColumnCode code : frame.EncodeAll())
            EXPECT_EQ(code & 1, 0);
    }
}

TEST(Font, GlyphsAreAllDifferentAndOnlyTheBlankIsDark) {
    std::set<Glyph> seen;
    for (const char c : Printable()) {
        SCOPED_TRACE(std::string("glyph '") + c + "'");
        EXPECT_TRUE(seen.insert(GlyphOf(c)).second) << "drawn like an earlier glyph";
        DotMatrixFrame frame;
        DrawText(frame, std::string(1, c));
        EXPECT_EQ(frame == DotMatrixFrame{}, c == ' ');
    }
}

TEST(Font, TextFillsOneCellPerCharacterOverAClearedFrame) {
    // 'I' in cell 2, by its column codes: serifs in columns 1 and 3, a full stem in column 2.
    DotMatrixFrame frame = FrameOf({
        "#####|#####|#####|#####|#####|#####|#####|#####",
        "#####|#####|#####|#####|#####|#####|#####|#####",
        "#####|#####|#####|#####|#####|#####|#####|#####",
        "#####|#####|#####|#####|#####|#####|#####|#####",
        "#####|#####|#####|#####|#####|#####|#####|#####",
        "#####|#####|#####|#####|#####|#####|#####|#####",
        "#####|#####|#####|#####|#####|#####|#####|#####",
    });
    DrawText(frame, "  I");
    ColumnSequence expected{};
    expected[11] = 0x82;
    expected[12] = 0xFE;
    expected[13] = 0x82;
    EXPECT_EQ(frame.EncodeAll(), expected);

    // Only the first 8 characters show: the 9th neither wraps into cell 0 nor overwrites cell 7.
    DrawText(frame, "ABCDEFGHI");
    DotMatrixFrame eight;
    DrawText(eight, "ABCDEFGH");
    EXPECT_EQ(frame, eight);

    DrawText(frame, "");
    EXPECT_EQ(frame, DotMatrixFrame{});
}

TEST(Font, BytesOutsidePrintableAsciiShowAsQuestionMarks) {
    for (const std::string &text : std::initializer_list<std::string>{
             "	", "\n", std::string(1, '\0'), "\x7F", "\x80", "\xC3", "\xFF"}) {
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(text[0])));
        DotMatrixFrame frame;
        DrawText(frame, "A" + text + "B");
        DotMatrixFrame expected;
        DrawText(expected, "A?B");
        EXPECT_EQ(Drawn(frame), Drawn(expected));
    }
}

} // namespace
