#pragma once

#include "core/frame.h"

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

// The built-in font's glyphs as drawn, one table for each block of Unicode.

// One character's dots, top row first: 7 rows of 5 characters, '#' lit and '.' dark.
using Glyph = std::array<std::string_view, kRows>;

struct GlyphEntry {
    char32_t code;
    Glyph glyph;
};

// Each table sorted by code, strictly ascending.
std::span<const GlyphEntry> AsciiGlyphs(); // printable ASCII, U+0020-U+007E, complete
// Latin-1 Supplement U+00A0-U+00FF (no C1 controls) and Latin Extended-A U+0100-U+017F, complete
std::span<const GlyphEntry> LatinGlyphs();
// Greek U+0391-U+03A9 and U+03B1-U+03C9 with the tonos and dialytika letters of U+0386-U+03CE
std::span<const GlyphEntry> GreekGlyphs();
// Cyrillic U+0400-U+045F, complete, and Ґ ґ U+0490-U+0491
std::span<const GlyphEntry> CyrillicGlyphs();
// Signs from General Punctuation, Currency, Arrows, Block Elements, Miscellaneous Symbols and
// Dingbats: quotes, dashes, bullet, ellipsis, ‹ ›, €, arrows, half and shaded blocks, card suits,
// a note, a star, a check mark and a cross
std::span<const GlyphEntry> SymbolGlyphs();

// Whether a table is sorted and every row is 5 dots of '#' or '.'; each table asserts it, so a
// glyph out of place or a row of the wrong width fails the build, not the display.
constexpr bool GlyphsWellFormed(std::span<const GlyphEntry> table) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (i > 0 && table[i - 1].code >= table[i].code)
            return false;
        for (const std::string_view row : table[i].glyph) {
            if (row.size() != kColumns)
                return false;
            for (const char c : row)
                if (c != '#' && c != '.')
                    return false;
        }
    }
    return true;
}
