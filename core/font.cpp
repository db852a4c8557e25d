/*
 * Builds the built-in font from the '#'/'.' glyph tables and draws text into a frame, one glyph
 * per cell. BuiltIn is made on first use by MakeBuiltIn and kept as a function-local static, so
 * every later call returns the same font. MakeBuiltIn turns each table entry into a CellGlyph
 * through CellOf, which sets the dots and then fits the proportional width. DrawText clears the
 * frame, works out the first cell from the placement, and copies each character's dots from
 * GlyphOf, which falls back to '?' for a code the font lacks.
 */
#include "core/font.h"

#include "core/glyph_tables.h"

#include <algorithm>

namespace {

// Only '#' lights a dot; any other character stays dark. The width is fitted once, after all 35
// dots are set.
CellGlyph CellOf(const Glyph &glyph) {
    CellGlyph cell;
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column)
            cell.SetLit(row, column, glyph[row][column] == '#');
    cell.FitWidth();
    return cell;
}

Font MakeBuiltIn() {
    Font font;
    font.SetName("Orvane");
    // The tables are added in this order, and Set replaces, so a code found in two tables keeps
    // the later table's glyph.
    for (const auto table :
         {AsciiGlyphs(), LatinGlyphs(), GreekGlyphs(), CyrillicGlyphs(), SymbolGlyphs()})
        for (const GlyphEntry &entry : table)
            font.Set(entry.code, CellOf(entry.glyph));
    return font;
}

} // namespace

void CellGlyph::SetLit(int row, int column, bool lit) {
    // Column 0 maps to 1 << 4 = 0x10 and column 4 to 0x01, matching Lit and the bit order of
    // CellGlyph::rows.
    const auto bit = static_cast<std::uint8_t>(1u << (kColumns - 1 - column));
    rows[row] = static_cast<std::uint8_t>(lit ? rows[row] | bit : rows[row] & ~bit);
}

bool CellGlyph::Blank() const {
    return std::all_of(rows.begin(), rows.end(), [](std::uint8_t r) { return r == 0; });
}

void CellGlyph::FitWidth() {
    int first = kColumns;
    int last = -1;
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column)
            if (Lit(row, column)) {
                first = std::min(first, column);
                last = std::max(last, column);
            }
    // Example: dots only in columns 1 to 3 give first 1 and last 3, so left is 1 and width is 3.
    // With nothing lit, last stays -1, which picks the two-column blank.
    left = last < 0 ? 0 : first;
    width = last < 0 ? 2 : last - first + 1;
}

const Font &Font::BuiltIn() {
    // The static is initialised once, on the first call, by MakeBuiltIn; later calls only return
    // it.
    static const Font font = MakeBuiltIn();
    return font;
}

const CellGlyph *Font::Find(char32_t code) const {
    const auto found = m_glyphs.find(code);
    return found == m_glyphs.end() ? nullptr : &found->second;
}

const CellGlyph &Font::GlyphOf(char32_t code) const {
    if (const CellGlyph *glyph = Find(code))
        return *glyph;
    if (const CellGlyph *question = Find(U'?'))
        return *question;
    // This last fallback depends on the built-in ASCII table holding '?'.
    return *BuiltIn().Find(U'?');
}

void DrawText(DotMatrixFrame &frame, std::u32string_view text, const Font &font,
              const TextPlacement &placement) {
    frame.Clear();
    // Example: startCell 2 gives room 6. With 3 characters, Centre gives first 2 + 3 / 2 = 3,
    // Right gives 2 + 3 = 5, and Left gives 2.
    const int start = std::clamp(placement.startCell, 0, kCells - 1);
    const int room = kCells - start;
    const int count = std::min(static_cast<int>(text.size()), room);
    int first = start;
    if (placement.alignment == TextAlignment::Centre)
        first += (room - count) / 2;
    else if (placement.alignment == TextAlignment::Right)
        first += room - count;
    for (int i = 0; i < count; ++i) {
        const CellGlyph &glyph = font.GlyphOf(text[static_cast<std::size_t>(i)]);
        for (int row = 0; row < kRows; ++row)
            for (int column = 0; column < kColumns; ++column)
                frame.Set(first + i, row, column, glyph.Lit(row, column));
    }
}
