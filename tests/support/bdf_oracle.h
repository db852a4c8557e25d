#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

// A BDF file read by the tests themselves, apart from FreeType and the code under test, and the
// X11 fonts made into BDF by Debian's pcf2bdf.

struct BdfGlyph {
    // STARTCHAR's name.
    std::string name;
    int advance = 0;
    // BBX: the box's size and its offset from the origin on the baseline, y up.
    int width = 0;
    int height = 0;
    int x = 0;
    int y = 0;
    // The BITMAP lines, top first, as numbers: the box's left column in the line's high bit.
    std::vector<unsigned long> lines;
    // The line's hex digits times 4 bits: where the box's left column stands.
    int lineBits = 0;

    // Whether the box's dot at row (0 the top) and column (0 the left) is lit.
    bool Lit(int row, int column) const;
};

struct BdfFile {
    std::string family;
    int ascent = 0;
    int descent = 0;
    // By ENCODING; glyphs of ENCODING -1 are left out.
    std::map<long, BdfGlyph> glyphs;
    // The properties, as written after their names (quotes and all).
    std::map<std::string, std::string> properties;
    // The FONT line's XLFD name.
    std::string name;
    int declaredProperties = 0;
    int declaredGlyphs = 0;
    // How many STARTCHAR blocks there were.
    int glyphBlocks = 0;
};

// Parses text as a BDF file; throws std::runtime_error for a line it does not expect.
BdfFile ParseBdf(const std::string &text);

// Whether the 5 x 7 cell's dot at row and column is lit when glyph stands on the cell's bottom
// row less the font's descent (the baseline), its origin at the cell's left column.
bool CellDotOf(const BdfFile &font, const BdfGlyph &glyph, int row, int column);

// The path of program in /usr/bin or /bin, or nothing when the machine lacks it.
std::optional<std::string> InstalledProgram(const std::string &program);

// The X11 font at pcfGz (a gzipped PCF) as pcf2bdf writes it, unpacked into folder first;
// nothing when gzip or pcf2bdf is missing. Throws std::runtime_error when either fails.
std::optional<std::string> Pcf2Bdf(const std::string &pcfGz, const std::filesystem::path &folder);
