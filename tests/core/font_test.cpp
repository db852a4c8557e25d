/*
 * Checks the built-in font and the text drawing that uses it. Every glyph lands in its own cell of
 * the 8-cell frame, each script's letters are distinct, and the block elements fill the cell.
 * Placement, clipping at the last cell and the fallback to '?' are also checked. Frames are
 * compared dot by dot, by their column codes from EncodeAll and EncodeColumn, or through Drawn.
 * DrawText clears the frame before drawing, so one frame can be reused across calls.
 */
#include "core/font.h"
#include "core/glyph_tables.h"

#include "tests/support/picture.h"

#include <gtest/gtest.h>

#include <map>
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
        // Every other cell must stay dark, so a glyph drawn at the wrong offset or past its 5
        // columns is caught.
        for (int k = 0; k < kCells; ++k)
            for (int row = 0; row < kRows; ++row)
                for (int column = 0; column < kColumns; ++column) {
                    const bool lit = k == cell && glyph.Lit(row, column);
                    EXPECT_EQ(frame.Dot(k, row, column), lit)
                        << "cell " << k << " row " << row << " column " << column;
                }
        // Column codes keep rows in bits 7 to 1, so bit 0 must stay clear in every column of the
        // frame.
        for (const ColumnCode code7 : frame.EncodeAll())
            EXPECT_EQ(code7 & 1, 0);
        // Only the space and the no-break space may be blank; any other glyph with no lit dot
        // fails here.
        EXPECT_EQ(glyph.Blank(), code == U' ' || code == U'\u00A0');
    }
}

TEST(Font, AsciiGlyphsAreCompleteAndAllDifferent) {
    std::set<Glyph> seen;
    char32_t expected = U' ';
    for (const GlyphEntry &entry : AsciiGlyphs()) {
        SCOPED_TRACE("glyph U+" + std::to_string(entry.code));
        // The entries must run in order from the space to '~' without a gap, 95 glyphs in all,
        // which the check after the loop confirms.
        EXPECT_EQ(entry.code, expected++);
        // A second insert of the same drawing fails, whatever its code.
        EXPECT_TRUE(seen.insert(entry.glyph).second) << "drawn like an earlier glyph";
        EXPECT_TRUE(Font::BuiltIn().Has(entry.code));
    }
    EXPECT_EQ(expected, U'~' + 1);
}

// Builds the inclusive run of code points from first to last; the run is empty when last comes
// before first.
std::u32string Span(char32_t first, char32_t last) {
    std::u32string codes;
    for (char32_t code = first; code <= last; ++code)
        codes += code;
    return codes;
}

TEST(Font, DrawsTheSignsAndAlphabetsOfItsBlocks) {
    const struct {
        const char *name;
        std::u32string codes;
    } cases[] = {
        {"signs", U"°€£¥©®±×÷µ·•…«»‹›←↑→↓♥♦♣♠♪★✓✗▀▄█▌▐░▒▓"},
        {"the rest of Latin-1's signs", U"\u00A0¡¢¤¦§¨ª¬\u00AD¯²³´¶¸¹º¼½¾¿"},
        {"Latin-1's letters", Span(U'À', U'Ö') + Span(U'Ø', U'ö') + Span(U'ø', U'ÿ')},
        {"Latin Extended-A", Span(U'\u0100', U'\u017F')},
        {"German, French, Spanish, Portuguese",
         U"ÄÖÜäöüß ÀÂÇÈÉÊËÎÏÔÙÛŒàâçèéêëîïôùûüÿœ ÁÍÑÓÚáíñóú¿¡ ÃÕãõ"},
        {"Scandinavian, Czech, Polish", U"ÆØÅæøå ČĎĚŇŘŠŤŮŽčďěňřšťůž ĄĆĘŁŃŚŹŻąćęłńśźż"},
        {"Hungarian, Croatian, Turkish", U"ŐŰőű ĐđĆć ĞİŞğış"},
        {"Greek capitals", U"ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩ"},
        {"Greek small letters", U"αβγδεζηθικλμνξοπρςστυφχψω"},
        {"Greek tonos and dialytika", U"ΆΈΉΊΌΎΏΐΪΫάέήίΰϊϋόύώ"},
        {"Cyrillic", Span(U'\u0400', U'\u045F')},
        {"Ukrainian ghe", U"Ґґ"},
        {"quotes and dashes", U"–—‘’“”„"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Only presence is checked here; how each glyph is drawn is left to the other tests.
        for (const char32_t code : c.codes)
            EXPECT_TRUE(Font::BuiltIn().Has(code)) << "U+" << std::hex << unsigned(code);
    }
}

// Homoglyphs across scripts (Latin A, Greek Α, Cyrillic А) share a glyph; within a script every
// letter, small or capital, is a glyph of its own.
TEST(Font, LettersOfEachScriptAreAllDifferent) {
    const struct {
        const char *name;
        std::u32string letters;
    } scripts[] = {
        {"Latin", Span(U'A', U'Z') + Span(U'a', U'z') + Span(U'À', U'Ö') + Span(U'Ø', U'ö') +
                      Span(U'ø', U'ÿ') + Span(U'\u0100', U'\u017F')},
        {"Greek", U"ΆΈΉΊΌΎΏΐ" + Span(U'Α', U'Ρ') + Span(U'Σ', U'ώ')},
        {"Cyrillic", Span(U'\u0400', U'\u045F') + U"Ґґ"},
    };
    // Ð (Icelandic) and Đ (South Slavic) are one letter, drawn alike in every font.
    const std::set<char32_t> alike = {U'Đ'};
    for (const auto &script : scripts) {
        SCOPED_TRACE(script.name);
        // Glyphs are keyed by their rows alone, so two codes drawn alike collide even if left or
        // width differ.
        std::map<CellGlyph, char32_t, bool (*)(const CellGlyph &, const CellGlyph &)> seen(
            [](const CellGlyph &a, const CellGlyph &b) { return a.rows < b.rows; });
        for (const char32_t code : script.letters) {
            const CellGlyph *glyph = Font::BuiltIn().Find(code);
            ASSERT_NE(glyph, nullptr) << "U+" << std::hex << unsigned(code);
            // emplace keeps the first code for a drawing, so the message names the earlier letter
            // that the duplicate matches.
            const auto [at, added] = seen.emplace(*glyph, code);
            // Đ is exempt because it is drawn like Ð, which comes earlier in the Latin run À-Ö.
            if (!alike.count(code)) {
                EXPECT_TRUE(added) << "U+" << std::hex << unsigned(code) << " is drawn as U+"
                                   << unsigned(at->second);
            }
        }
    }
}

// The block elements reach the cell's edges: the halves are 4 rows or 3 columns, sharing the
// middle one, and the dark shade is the light one inverted.
TEST(Font, BlockElementsFillTheCellEdgeToEdge) {
    const struct {
        char32_t code;
        bool (*lit)(int row, int column);
    } blocks[] = {
        {U'█', [](int, int) { return true; }},
        {U'▀', [](int row, int) { return row <= 3; }},
        {U'▄', [](int row, int) { return row >= 3; }},
        {U'▌', [](int, int column) { return column <= 2; }},
        {U'▐', [](int, int column) { return column >= 2; }},
    };
    for (const auto &block : blocks)
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
                EXPECT_EQ(Font::BuiltIn().GlyphOf(block.code).Lit(row, column),
                          block.lit(row, column))
                    << "U+" << std::hex << unsigned(block.code) << std::dec << " row " << row
                    << " column " << column;

    // Counting lit dots requires the three shades to grow strictly darker.
    const auto count = [](char32_t code) {
        int lit = 0;
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
                lit += Font::BuiltIn().GlyphOf(code).Lit(row, column);
        return lit;
    };
    EXPECT_LT(count(U'░'), count(U'▒'));
    EXPECT_LT(count(U'▒'), count(U'▓'));
    // Rows are 5-bit values, so an XOR equal to 0x1F in every row means each dot lit in one shade
    // is dark in the other.
    for (int row = 0; row < kRows; ++row)
        EXPECT_EQ(Font::BuiltIn().GlyphOf(U'░').rows[row] ^ Font::BuiltIn().GlyphOf(U'▓').rows[row],
                  0x1F);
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
    // The frame starts fully lit, so any dot left outside the 'I' shows that the frame was not
    // cleared.
    DrawText(frame, U"  I");
    // 0x82 lights rows 0 and 6 and 0xFE all seven; cell 2 starts at column 10, so the 'I' uses
    // columns 11 to 13.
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

    // Empty text leaves only the clearing, a blank frame.
    DrawText(frame, U"");
    EXPECT_EQ(frame, DotMatrixFrame{});
}

TEST(Font, CharactersTheFontLacksShowAsItsQuestionMark) {
    DotMatrixFrame expected;
    DrawText(expected, U"A?B");
    // Control characters, DEL, a snowman the font lacks and the last code point all fall back to
    // '?'.
    for (const char32_t code : {U'\t', U'\n', U'\0', U'\x7F', U'\u2603', U'\U0010FFFF'}) {
        SCOPED_TRACE(static_cast<unsigned>(code));
        DotMatrixFrame frame;
        DrawText(frame, std::u32string{U'A', code, U'B'});
        EXPECT_EQ(Drawn(frame), Drawn(expected));
    }

    // A font of its own shows its own '?', and the built-in one when it has none.
    Font font;
    // A hollow box with full top and bottom rows and only the outer columns between them.
    CellGlyph box;
    box.rows = {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F};
    font.Set(U'A', box);
    DotMatrixFrame drawn;
    DrawText(drawn, U"AB", font);
    DotMatrixFrame builtIn;
    DrawText(builtIn, U"??");
    // 'B' is missing from this font, so cell 1 shows the built-in '?'; column 0 of cell 0 is the
    // box's left side, all seven rows, 0xFE.
    EXPECT_EQ(drawn.EncodeColumn(1, 0), builtIn.EncodeColumn(1, 0));
    EXPECT_EQ(drawn.EncodeColumn(0, 0), 0xFE);
    // Once the font has a '?' of its own, the missing 'B' is drawn with it, so cell 1 starts with
    // the box's full left column.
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
    // With odd room the extra blank goes to the right: "Hey" leaves 5 cells, 2 before and 3 after.
    // From cell 2, "Hi" centred in 6 cells lands in cells 4 and 5. Text longer than the room from
    // the start cell loses its end, and a start outside 0 to 7 is clamped.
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
        // Plain text, padded by hand to 8 cells, gives the picture each placement must match.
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
        // For '!' only column 2 is lit, giving left 2 and width 1; the space lights nothing yet
        // still keeps a width.
        const CellGlyph &glyph = Font::BuiltIn().GlyphOf(c.code);
        EXPECT_EQ(glyph.left, c.left);
        EXPECT_EQ(glyph.width, c.width);
    }
}

} // namespace
