#pragma once

#include "core/frame.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

// Fonts of 5 x 7 cells, Orvane's own and those read from font files, and text drawn with them
// one character per cell.

// One character's dots in a cell. A glyph smaller than the cell already stands where it shows
// (a font file's glyph at the bottom left, by its baseline): the cell is drawn as it is.
struct CellGlyph {
    // Top row first; bit kColumns - 1 - c of a row is column c, so 0x10 is the left column.
    std::array<std::uint8_t, kRows> rows{};
    // The columns the glyph takes in proportional text: left to left + width - 1, width 1 to 5.
    int left = 0;
    int width = kColumns;

    bool Lit(int row, int column) const { return rows[row] >> (kColumns - 1 - column) & 1; }
    void SetLit(int row, int column, bool lit);
    // Whether no dot is lit.
    bool Blank() const;
    // Sets left and width from the lit dots: their first to their last column; a blank glyph
    // (a space) takes 2 columns.
    void FitWidth();

    bool operator==(const CellGlyph &) const = default;
};

class Font {
public:
    // Orvane's own font: printable ASCII and the further blocks of core/glyph_tables.h, each
    // glyph's proportional width fitted to its dots.
    static const Font &BuiltIn();

    // The glyph of code, or null when the font lacks it.
    const CellGlyph *Find(char32_t code) const;
    bool Has(char32_t code) const { return Find(code) != nullptr; }
    // The glyph of code; a code the font lacks gets the font's '?', or the built-in '?' when the
    // font lacks that too.
    const CellGlyph &GlyphOf(char32_t code) const;

    // Adds or replaces the glyph of code.
    void Set(char32_t code, const CellGlyph &glyph) { m_glyphs[code] = glyph; }
    void Remove(char32_t code) { m_glyphs.erase(code); }
    // Every glyph, by code.
    const std::map<char32_t, CellGlyph> &Glyphs() const { return m_glyphs; }

    // The font's family name, as a font file names it; empty when it has none.
    const std::string &Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }

    bool operator==(const Font &) const = default;

private:
    std::map<char32_t, CellGlyph> m_glyphs;
    std::string m_name;
};

// The most characters DrawText shows: one per cell.
inline constexpr std::size_t kTextLength = kCells;

enum class TextAlignment { Left, Centre, Right };

// Where DrawText puts its characters: in the cells from startCell (0 to 7) to the last, at the
// left of them, centred in them (half a cell to the left when it does not divide), or at the
// right.
struct TextPlacement {
    int startCell = 0;
    TextAlignment alignment = TextAlignment::Left;
    bool operator==(const TextPlacement &) const = default;
};

// Clears the frame, then draws text one character per cell as placement puts it, with font's
// glyphs (GlyphOf: a character the font lacks shows as '?'). Characters beyond the cells from
// startCell are dropped; cells without a character stay dark. A startCell outside 0-7 counts as
// the nearest.
void DrawText(DotMatrixFrame &frame, std::u32string_view text, const Font &font = Font::BuiltIn(),
              const TextPlacement &placement = {});
