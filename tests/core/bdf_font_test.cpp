/*
 * Writes fonts as BDF text with FormatBdf and reads the text back through the ParseBdf test
 * oracle, checking the XLFD name, the header properties and each glyph's bitmap and metrics
 * against the Font it came from. Three fonts go through the same checks: the built-in one,
 * EdgeFont under an awkward name, and EdgeFont with no name.
 */
#include "core/bdf_font.h"

#include "tests/support/bdf_oracle.h"
#include "tests/support/picture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A font whose glyphs stand at the cell's edges: at the right column, in the bottom row, beyond
// U+FFFF, a blank one, and no '?'.
Font EdgeFont(const std::string &name) {
    Font font;
    font.SetName(name);
    // The '|' pattern lights only column 4, the last of five, and '_' only the last of seven rows,
    // so a bitmap cut short on the right or at the bottom would lose them.
    font.Set(U'|', GlyphOf({"....#", "....#", "....#", "....#", "....#", "....#", "....#"}, 4, 1));
    font.Set(U'_', GlyphOf({".....", ".....", ".....", ".....", ".....", ".....", "#####"}, 0, 5));
    font.Set(U' ', GlyphOf({".....", ".....", ".....", ".....", ".....", ".....", "....."}, 0, 3));
    font.Set(U'\U0001F600',
             GlyphOf({".###.", "#...#", "#.#.#", "#...#", "#.#.#", "#...#", ".###."}, 0, 5));
    font.Set(U'\u00E9',
             GlyphOf({"...#.", "..#..", ".###.", "#...#", "####.", "#....", ".###."}, 0, 5));
    return font;
}

// Glyph name the writer must give: 'uni' and four hex digits up to U+FFFF, 'u' and five above, so
// é gives uni00E9 and U+1F600 gives u1F600.
std::string ExpectedGlyphName(char32_t code) {
    char name[16];
    std::snprintf(name, sizeof name, code > 0xFFFF ? "u%05X" : "uni%04X",
                  static_cast<unsigned>(code));
    return name;
}

// The XLFD name's 14 fields.
std::vector<std::string> XlfdFields(const std::string &name) {
    std::vector<std::string> fields;
    // Starting at 1 skips the name's leading dash, and each later dash ends one field, so -a-b-c
    // splits into a, b and c; a dash inside a field would add a field.
    std::size_t start = 1;
    for (std::size_t dash; (dash = name.find('-', start)) != std::string::npos; start = dash + 1)
        fields.push_back(name.substr(start, dash - start));
    fields.push_back(name.substr(start));
    return fields;
}

TEST(BdfFont, EveryGlyphIsItsWholeCellAtItsLeftWithItsWidthAndAGapAsAdvance) {
    struct Case {
        const char *what;
        Font font;
        std::string xlfdFamily;
    };
    // In the second case each of - * ? , and " becomes a space in the XLFD family while the space
    // stays, so the name still splits into 14 fields; the parsed family keeps the name unchanged.
    const Case cases[] = {
        {"built-in", Font::BuiltIn(), "Orvane"},
        {"edge glyphs, a name an XLFD cannot hold", EdgeFont("Semi-Bold *Dots?, \"v2\""),
         "Semi Bold  Dots    v2 "},
        {"no name", EdgeFont(""), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = FormatBdf(c.font);
        ASSERT_TRUE(text.starts_with("STARTFONT 2.1\n"));
        ASSERT_TRUE(text.ends_with("ENDFONT\n"));
        const BdfFile bdf = ParseBdf(text);

        const std::vector<std::string> fields = XlfdFields(bdf.name);
        ASSERT_EQ(fields.size(), 14u) << bdf.name;
        EXPECT_EQ(fields[1], c.xlfdFamily);
        EXPECT_EQ(fields[6], "7");
        EXPECT_EQ(fields[12] + "-" + fields[13], "ISO10646-1");
        EXPECT_EQ(bdf.family, c.font.Name());
        EXPECT_EQ(bdf.declaredProperties, static_cast<int>(bdf.properties.size()));
        EXPECT_EQ(bdf.ascent + bdf.descent, kRows);
        EXPECT_EQ(bdf.descent, 1);
        EXPECT_EQ(bdf.properties.at("CHARSET_REGISTRY"), "\"ISO10646\"");
        // DEFAULT_CHAR appears only for a font that has '?', and then names it by its code, 63.
        EXPECT_EQ(bdf.properties.count("DEFAULT_CHAR"), c.font.Has(U'?') ? 1u : 0u);
        if (c.font.Has(U'?')) {
            EXPECT_EQ(bdf.properties.at("DEFAULT_CHAR"), "63");
        }

        EXPECT_EQ(bdf.declaredGlyphs, bdf.glyphBlocks);
        ASSERT_EQ(bdf.glyphs.size(), c.font.Glyphs().size());
        for (const auto &[code, glyph] : c.font.Glyphs()) {
            SCOPED_TRACE(ExpectedGlyphName(code));
            const BdfGlyph &written = bdf.glyphs.at(static_cast<long>(code));
            EXPECT_EQ(written.name, ExpectedGlyphName(code));
            // The advance leaves one blank column after the glyph's width, while the bitmap stays
            // the whole cell and x = -left moves the glyph's own first column onto the origin.
            EXPECT_EQ(written.advance, glyph.width + 1);
            EXPECT_EQ(written.width, kColumns);
            EXPECT_EQ(written.height, kRows);
            EXPECT_EQ(written.x, -glyph.left);
            EXPECT_EQ(written.y, -bdf.descent);
            for (int row = 0; row < kRows; ++row)
                for (int column = 0; column < kColumns; ++column)
                    EXPECT_EQ(written.Lit(row, column), glyph.Lit(row, column))
                        << "row " << row << " column " << column;
        }
    }
}

// An XLFD name holds 255 bytes, and FreeType refuses a BDF whose FONT line is longer.
TEST(BdfFont, ALongNameIsCutAtACharacterToFitTheXlfdName) {
    std::string name;
    for (int i = 0; i < 150; ++i)
        name += "\xC3\xA9"; // é
    const BdfFile bdf = ParseBdf(FormatBdf(EdgeFont("x" + name)));
    EXPECT_LE(std::string("FONT " + bdf.name).size(), 255u);
    EXPECT_LE(bdf.family.size(), kMaxFontNameBytes);
    // With 'x' first, whole é's leave an odd length, so the cut lands on kMaxFontNameBytes or one
    // byte below it.
    EXPECT_GE(bdf.family.size(), kMaxFontNameBytes - 1);
    EXPECT_TRUE(("x" + name).starts_with(bdf.family));
    // Cut before an é, not inside one.
    EXPECT_EQ(bdf.family.size() % 2, 1u);
}

TEST(BdfFont, AFontWithoutGlyphsIsStillAWholeFile) {
    const BdfFile bdf = ParseBdf(FormatBdf(Font{}));
    EXPECT_EQ(bdf.declaredGlyphs, 0);
    EXPECT_EQ(bdf.glyphBlocks, 0);
    EXPECT_EQ(bdf.declaredProperties, static_cast<int>(bdf.properties.size()));
}

} // namespace
