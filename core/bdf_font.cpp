/*
 * Builds a BDF font file as one string from a Font's glyph map, with a few helpers that each
 * produce one piece of it. FormatBdf makes one pass over the glyphs to find the widest left offset
 * and the summed advances. It then writes the header, the XLFD name, the properties and one block
 * per glyph in the map's iteration order. Line produces every formatted line, so each piece ends
 * in '\n'. FontNameCut is also exported, so a reader of a font file can trim the name the same
 * way.
 */
#include "core/bdf_font.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kPixelSize = kRows;
constexpr int kResolution = 75;
// The cell's bottom row hangs below the baseline: the descenders of g, j, p, q and y.
constexpr int kDescent = 1;
constexpr int kAscent = kRows - kDescent;

// snprintf returns the length the whole text would need, so clamping to 127 cuts an overlong line
// to what the buffer held; a negative result (an encoding error) gives just the newline.
std::string Line(const char *format, auto... values) {
    char buffer[128];
    const int length = std::snprintf(buffer, sizeof buffer, format, values...);
    return std::string(buffer, static_cast<std::size_t>(std::clamp(length, 0, 127))) + '\n';
}

// An XLFD field holds none of its separators or wildcards.
std::string XlfdField(const std::string &name) {
    // Each character an XLFD field cannot hold, and each line break, becomes a blank, so the
    // family cannot split the FONT line's fields.
    std::string field = name;
    for (char &c : field)
        if (c == '-' || c == '*' || c == '?' || c == ',' || c == '"' || c == '\n' || c == '\r')
            c = ' ';
    return field;
}

// A BDF string property: in double quotes, a quote in it doubled.
std::string Quoted(const std::string &text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '\n' || c == '\r')
            continue;
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + '"';
}

// The one dark column after each glyph counts toward its advance: a glyph 3 columns wide advances
// 4.
int Advance(const CellGlyph &glyph) { return glyph.width + 1; }

// Scalable width in thousandths of the point size, as for the pixel size at the resolution.
int ScalableWidth(int advance) {
    // Rounds to nearest: with a pixel size of 7 at 75 dpi, an advance of 6 gives (432000 + 262) /
    // 525 = 823.
    return (advance * 72000 + kPixelSize * kResolution / 2) / (kPixelSize * kResolution);
}

// Code 0x41 gives "STARTCHAR uni0041"; code 0x1F600 gives "STARTCHAR u1F600".
std::string GlyphName(char32_t code) {
    return Line(code > 0xFFFF ? "STARTCHAR u%05X" : "STARTCHAR uni%04X",
                static_cast<unsigned>(code));
}

} // namespace

std::string FontNameCut(std::string_view name) {
    if (name.size() <= kMaxFontNameBytes)
        return std::string(name);
    std::size_t end = kMaxFontNameBytes;
    // Steps back over UTF-8 continuation bytes (10xxxxxx) at the cut, so a multibyte character
    // that would straddle the limit is left out whole rather than split.
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    return std::string(name.substr(0, end));
}

std::string FormatBdf(const Font &font) {
    const auto &glyphs = font.Glyphs();
    int mostLeft = 0;
    long advances = 0;
    for (const auto &entry : glyphs) {
        // The left offset is clamped to the cell as each glyph's BBX is, so the font's bounding
        // box covers every glyph's shifted origin.
        mostLeft = std::max(mostLeft, std::clamp(entry.second.left, 0, kColumns - 1));
        advances += Advance(entry.second);
    }
    // In tenths of a pixel, as XLFD counts it.
    const long averageWidth = glyphs.empty()
                                  ? 0
                                  : (advances * 10 + static_cast<long>(glyphs.size()) / 2) /
                                        static_cast<long>(glyphs.size());
    const std::string name = FontNameCut(font.Name());
    const std::string family = XlfdField(name);
    const bool hasDefault = font.Has(U'?');

    std::string bdf = "STARTFONT 2.1\n";
    bdf += "FONT -Orvane-" + family +
           Line("-Medium-R-Normal--%d-%d-%d-%d-P-%ld-ISO10646-1", kPixelSize, kPixelSize * 10,
                kResolution, kResolution, averageWidth);
    bdf += Line("SIZE %d %d %d", kPixelSize, kResolution, kResolution);
    // Widened by the largest left offset and shifted left by it, so the box holds every glyph's
    // BBX, whose x offset is -left.
    bdf += Line("FONTBOUNDINGBOX %d %d %d %d", kColumns + mostLeft, kRows, -mostLeft, -kDescent);
    // The count must match the properties written below: sixteen always, plus DEFAULT_CHAR when
    // '?' exists.
    bdf += Line("STARTPROPERTIES %d", hasDefault ? 17 : 16);
    bdf += "FOUNDRY \"Orvane\"\n";
    bdf += "FAMILY_NAME " + Quoted(name) + '\n';
    bdf += "WEIGHT_NAME \"Medium\"\nSLANT \"R\"\nSETWIDTH_NAME \"Normal\"\nADD_STYLE_NAME \"\"\n";
    bdf += Line("PIXEL_SIZE %d", kPixelSize);
    bdf += Line("POINT_SIZE %d", kPixelSize * 10);
    bdf += Line("RESOLUTION_X %d", kResolution);
    bdf += Line("RESOLUTION_Y %d", kResolution);
    bdf += "SPACING \"P\"\n";
    bdf += Line("AVERAGE_WIDTH %ld", averageWidth);
    bdf += "CHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\n";
    if (hasDefault)
        bdf += Line("DEFAULT_CHAR %d", static_cast<int>(U'?'));
    bdf += Line("FONT_ASCENT %d", kAscent);
    bdf += Line("FONT_DESCENT %d", kDescent);
    bdf += "ENDPROPERTIES\n";
    bdf += Line("CHARS %zu", glyphs.size());
    for (const auto &[code, glyph] : glyphs) {
        const int left = std::clamp(glyph.left, 0, kColumns - 1);
        bdf += GlyphName(code);
        bdf += Line("ENCODING %ld", static_cast<long>(code));
        bdf += Line("SWIDTH %d 0", ScalableWidth(Advance(glyph)));
        bdf += Line("DWIDTH %d 0", Advance(glyph));
        bdf += Line("BBX %d %d %d %d", kColumns, kRows, -left, -kDescent);
        bdf += "BITMAP\n";
        // A row is padded to a byte, its left column in the high bit.
        for (const std::uint8_t row : glyph.rows)
            bdf += Line("%02X", static_cast<unsigned>(row << (8 - kColumns)) & 0xFFu);
        bdf += "ENDCHAR\n";
    }
    bdf += "ENDFONT\n";
    return bdf;
}
