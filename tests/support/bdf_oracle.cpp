/*
 * Reads BDF text into plain structs, apart from FreeType and the code under test, so tests have
 * their own account of a font file to compare against. ParseBdf walks the text line by line, using
 * two flags for being inside STARTPROPERTIES or BITMAP and carrying the glyph being built until
 * its ENDCHAR. CellDotOf then places a parsed glyph on the 5 x 7 cell by the font's descent.
 * Pcf2Bdf supplies BDF text for installed X11 fonts by running gzip and pcf2bdf as child programs.
 */
#include "tests/support/bdf_oracle.h"

#include "tests/support/child_process.h"
#include "tests/support/file_bytes.h"

#include <sstream>
#include <stdexcept>

namespace {

// A string property's value: its quotes gone, a doubled quote in it single.
std::string Unquoted(const std::string &value) {
    // A value shorter than two characters or not wrapped in quotes comes back as it is. Otherwise
    // each inner character is copied, and a quote followed by a quote skips the second, so "a""b"
    // becomes a"b.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"')
        return value;
    std::string text;
    for (std::size_t i = 1; i + 1 < value.size(); ++i) {
        text += value[i];
        if (value[i] == '"' && value[i + 1] == '"')
            ++i;
    }
    return text;
}

} // namespace

// The line holds lineBits bits with column 0 at the highest, so column c is bit lineBits - 1 - c;
// with the line F8 (8 bits), column 0 is bit 7 and is lit. lines.at throws std::out_of_range for a
// row outside the bitmap.
bool BdfGlyph::Lit(int row, int column) const {
    return (lines.at(static_cast<std::size_t>(row)) >> (lineBits - 1 - column) & 1) != 0;
}

// code keeps the last ENCODING seen, glyph gathers one STARTCHAR block's fields until its ENDCHAR,
// and the two flags tell whether a line is a property or a bitmap row.
BdfFile ParseBdf(const std::string &text) {
    BdfFile font;
    std::istringstream in(text);
    std::string line;
    BdfGlyph glyph;
    long code = -1;
    bool properties = false;
    bool bitmap = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        // Inside BITMAP every line up to ENDCHAR is one hex row; its width in bits is four per
        // digit, so F8 gives lineBits 8.
        if (bitmap && keyword != "ENDCHAR") {
            glyph.lineBits = static_cast<int>(keyword.size()) * 4;
            glyph.lines.push_back(std::stoul(keyword, nullptr, 16));
            continue;
        }
        std::string rest;
        // rest is the remainder of the line after the keyword, with leading spaces dropped.
        std::getline(words >> std::ws, rest);
        // Each property line is stored as written; only three of them are also parsed into fields.
        if (properties && keyword != "ENDPROPERTIES") {
            font.properties[keyword] = rest;
            if (keyword == "FAMILY_NAME")
                font.family = Unquoted(rest);
            else if (keyword == "FONT_ASCENT")
                font.ascent = std::stoi(rest);
            else if (keyword == "FONT_DESCENT")
                font.descent = std::stoi(rest);
        } else if (keyword == "FONT") {
            font.name = rest;
        } else if (keyword == "STARTPROPERTIES") {
            font.declaredProperties = std::stoi(rest);
            properties = true;
        } else if (keyword == "ENDPROPERTIES") {
            properties = false;
        } else if (keyword == "CHARS") {
            font.declaredGlyphs = std::stoi(rest);
        } else if (keyword == "STARTCHAR") {
            // Each block starts from an empty glyph so no bitmap rows or box carry over from the
            // previous one.
            glyph = {};
            glyph.name = rest;
            ++font.glyphBlocks;
        } else if (keyword == "ENCODING") {
            code = std::stol(rest);
        } else if (keyword == "DWIDTH") {
            glyph.advance = std::stoi(rest);
        } else if (keyword == "BBX") {
            std::istringstream box(rest);
            // BBX gives width, height, x offset and y offset, in that order.
            box >> glyph.width >> glyph.height >> glyph.x >> glyph.y;
        } else if (keyword == "BITMAP") {
            bitmap = true;
        } else if (keyword == "ENDCHAR") {
            bitmap = false;
            // The rows counted under BITMAP must match the BBX height, else the file is refused.
            if (static_cast<int>(glyph.lines.size()) != glyph.height)
                throw std::runtime_error("a glyph's BITMAP does not have its BBX's rows");
            // Glyphs with ENCODING -1 are not stored; a later glyph with the same code replaces
            // the earlier one.
            if (code >= 0)
                font.glyphs[code] = glyph;
        } else if (!keyword.empty() && keyword != "STARTFONT" && keyword != "SIZE" &&
                   keyword != "FONTBOUNDINGBOX" && keyword != "SWIDTH" && keyword != "ENDFONT" &&
                   keyword != "COMMENT") {
            throw std::runtime_error("unexpected BDF line: " + line);
        }
    }
    return font;
}

// Example: with descent 1 and a glyph of BBX 5 7 0 -1, cell row 6 gives y = -1 and box row -1 + 7
// - 1 + 1 = 6, the box's bottom, while cell row 0 gives y = 5 and box row 0, its top. Dots outside
// the box are dark.
bool CellDotOf(const BdfFile &font, const BdfGlyph &glyph, int row, int column) {
    // The cell's row 6 is the lowest row of the descent; y counts up from the baseline.
    const int y = 6 - font.descent - row;
    const int boxRow = glyph.y + glyph.height - 1 - y;
    const int boxColumn = column - glyph.x;
    return boxRow >= 0 && boxRow < glyph.height && boxColumn >= 0 && boxColumn < glyph.width &&
           glyph.Lit(boxRow, boxColumn);
}

// /usr/bin is tried before /bin.
std::optional<std::string> InstalledProgram(const std::string &program) {
    for (const char *folder : {"/usr/bin/", "/bin/"})
        if (std::filesystem::exists(folder + program))
            return folder + program;
    return std::nullopt;
}

// Nothing is returned only when a tool is absent; a tool that fails or writes nothing throws
// instead.
std::optional<std::string> Pcf2Bdf(const std::string &pcfGz, const std::filesystem::path &folder) {
    const std::optional<std::string> gzip = InstalledProgram("gzip");
    const std::optional<std::string> pcf2bdf = InstalledProgram("pcf2bdf");
    if (!gzip || !pcf2bdf)
        return std::nullopt;
    const ProgramResult unpacked = RunProgram(*gzip, {"-dc", pcfGz});
    if (unpacked.status != 0 || unpacked.out.empty())
        throw std::runtime_error("gzip could not unpack " + pcfGz + ": " + unpacked.err);
    // The stem drops the .gz suffix, so fixed.pcf.gz is written as fixed.pcf inside folder.
    const std::filesystem::path pcf = folder / (std::filesystem::path(pcfGz).stem().string());
    WriteFile(pcf, unpacked.out);
    const ProgramResult bdf = RunProgram(*pcf2bdf, {pcf.string()});
    if (bdf.status != 0 || bdf.out.empty())
        throw std::runtime_error("pcf2bdf could not convert " + pcf.string() + ": " + bdf.err);
    return bdf.out;
}
