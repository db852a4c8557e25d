#pragma once

#include "core/font.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Bitmap font files read into fonts of 5 x 7 cells, through FreeType: BDF, PCF (gzipped or not)
// and the bitmap strikes of OpenType and TrueType files (OTB).

// What reading a font file gave: the font, or nothing and why.
struct FontFileRead {
    std::optional<Font> font;
    // Why the file gave no font, one line that names the file; empty when it gave one.
    std::string error;
};

// The largest font file read, packed or unpacked (a gzipped PCF counts as its unpacked bytes).
inline constexpr std::size_t kMaxFontFileBytes = std::size_t(16) << 20;
// The most glyphs a font file may hold.
inline constexpr long kMaxFontGlyphs = 65536;

// Reads the font file at path. Of a file with several bitmap strikes, the tallest that fits in 7
// rows is taken. Each character of the file's Unicode map, less the control characters, becomes a
// glyph: its bitmap placed in the cell by its baseline, so that the font's descent takes the
// cell's bottom rows and a font shorter than 7 rows leaves the top ones dark, its origin at the
// cell's left column (a bitmap that starts left of the origin moves right until it starts in the
// left column, which is then where the glyph begins: its left, column 4 at most). Its proportional
// width is its advance less the one dark column that proportional text puts after every glyph,
// widened to take in its lit dots and kept within 1 to 5 columns and the cell. Name() is the file's
// family name, less any control characters and cut as FontNameCut cuts it. So a font that FormatBdf
// wrote reads back as the same font, as long as no glyph has a lit dot right of its columns (none
// has that FitWidth fitted or that a font file gave). The error names the file and says why there
// is no font: it cannot be opened or read, is empty, larger than kMaxFontFileBytes (packed or
// unpacked), not a font file FreeType reads (a damaged one among them), an outline font without
// bitmaps, without a Unicode map of its characters, with more than kMaxFontGlyphs glyphs or none,
// or larger than a cell: "F is 5 x 8 dots; a cell holds 5 x 7", counting the rows from the lowest
// bitmap row or the descent to the highest or the ascent, and the columns of the widest bitmap from
// the origin or its own left edge.
FontFileRead ReadFontFile(const std::string &path);

// The same for a font file's bytes held in memory; name stands for the file in the error.
FontFileRead ReadFontBytes(std::string_view bytes, const std::string &name);
