#include "core/font.h"
#include "core/glyph_tables.h"

#include "tests/support/picture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(Font, EveryGlyphDrawsInItsCellAndEncodesWithBitZeroClear) {
    int position = 0;
    for (const auto &[code, glyph] : Font::BuiltIn().Glyphs()) {
        SCOPED_TRACE("glyph U+" + std::to_string(code));
        // Each glyph goes to a different cell, behind blanks, so that drawing at an offset counts.
        const int cell = position++ % kCells;
        DotMatrixFrame frame;
        DrawText(frame, std::u32string(static_cast<std::size_t>(cell), U' ') + code);
        for (int k = 0; k < kCells; ++k)
            for (int row = 0; row < kRows; ++row)
                for (int column = 0; column < kColumns; ++column) {
                    const bool lit = k == cell && glyph.Lit(row, column);
                    EXPECT_EQ(frame.Dot(k, row, column), lit)
                        << "cell " << k << " row " << row << " column " << column;
                }
        for (const ColumnCode code7 : frame.EncodeAll())
            EXPECT_EQ(code7 & 1, 0);
        EXPECT_EQ(glyph.Blank(), code == U' ' || code == U'\u00A0');
    }
}

TEST(Font, AsciiGlyphsAreCompleteAndAllDifferent) {
    std::set<Glyph> seen;
    char32_t expected = U' ';
    for (const GlyphEntry &entry : AsciiGlyphs()) {
        SCOPED_TRACE("glyph U+" + std::to_string(entry.code));
        EXPECT_EQ(entry.code, expected++);
        EXPECT_TRUE(seen.insert(entry.glyph).second) << "drawn like an earlier glyph";
        EXPECT_TRUE(Font::BuiltIn().Has(entry.code));
    }
    EXPECT_EQ(expected, U'~' + 1);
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
    DrawText(frame, U"  I");
    ColumnSequence expected{};
    expected[11] = 0x82;
    expected[12] = 0xFE;
    expected[13] = 0x82;
    EXPECT_EQ(frame.EncodeAll(), expected);

    // Only the first 8 characters show: the 9th neither wraps into cell 0 nor overwrites cell 7.
    DrawText(frame, U"ABCDEFGHI");
    DotMatrixFrame eight;
    DrawText(eight, U"ABCDEFGH");
    EXPECT_EQ(frame, eight);

    DrawText(frame, U"");
    EXPECT_EQ(frame, DotMatrixFrame{});
}

TEST(Font, CharactersTheFontLacksShowAsItsQuestionMark) {
    DotMatrixFrame expected;
    DrawText(expected, U"A?B");
    for (const char32_t code : {U'\t', U'\n', U'\0', U'\x7F', U'\u2603', U'\U0010FFFF'}) {
        SCOPED_TRACE(static_cast<unsigned>(code));
        DotMatrixFrame frame;
        DrawText(frame, std::u32string{U'A', code, U'B'});
        EXPECT_EQ(Drawn(frame), Drawn(expected));
    }

    // A font of its own shows its own '?', and the built-in one when it has none.
    Font font;
    CellGlyph box;
    box.rows = {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F};
    font.Set(U'A', box);
    DotMatrixFrame drawn;
    DrawText(drawn, U"AB", font);
    DotMatrixFrame builtIn;
    DrawText(builtIn, U"??");
    EXPECT_EQ(drawn.EncodeColumn(1, 0), builtIn.EncodeColumn(1, 0));
    EXPECT_EQ(drawn.EncodeColumn(0, 0), 0xFE);
    font.Set(U'?', box);
    DrawText(drawn, U"AB", font);
    EXPECT_EQ(drawn.EncodeColumn(1, 0), 0xFE);
}

TEST(Font, PlacementPutsTheTextFromTheStartCell) {
    struct Case {
        const char *name;
        std::u32string text;
        TextPlacement placement;
        std::u32string cells; // what each of the 8 cells shows
    };
    const Case cases[] = {
        {"left from cell 0", U"Hi", {}, U"Hi      "},
        {"left from cell 3", U"Hi", {3, TextAlignment::Left}, U"   Hi   "},
        {"right", U"Hi", {0, TextAlignment::Right}, U"      Hi"},
        {"centred, an even room", U"Hi", {0, TextAlignment::Centre}, U"   Hi   "},
        {"centred, half a cell to the left", U"Hey", {0, TextAlignment::Centre}, U"  Hey   "},
        {"centred in the cells from 2", U"Hi", {2, TextAlignment::Centre}, U"    Hi  "},
        {"right of the start cell", U"Hi", {2, TextAlignment::Right}, U"      Hi"},
        {"too long for the room: the end is dropped",
         U"ABCDEF",
         {5, TextAlignment::Right},
         U"     ABC"},
        {"a start past the last cell counts as the last",
         U"AB",
         {12, TextAlignment::Left},
         U"       A"},
        {"a start before the first counts as the first",
         U"AB",
         {-3, TextAlignment::Left},
         U"AB      "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DotMatrixFrame frame;
        DrawText(frame, c.text, Font::BuiltIn(), c.placement);
        DotMatrixFrame expected;
        DrawText(expected, c.cells);
        EXPECT_EQ(Drawn(frame), Drawn(expected));
    }
}

TEST(Font, ProportionalWidthsSpanTheLitColumns) {
    struct Case {
        char32_t code;
        int left;
        int width;
    };
    // '!' stands in the middle column; 'W' fills all five; a space takes two.
    for (const Case &c : {Case{U'!', 2, 1}, Case{U'W', 0, 5}, Case{U' ', 0, 2}}) {
        SCOPED_TRACE(static_cast<unsigned>(c.code));
        const CellGlyph &glyph = Font::BuiltIn().GlyphOf(c.code);
        EXPECT_EQ(glyph.left, c.left);
        EXPECT_EQ(glyph.width, c.width);
    }
}

} // namespace
