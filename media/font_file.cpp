#include "media/font_file.h"

#include "core/bdf_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BDF_H
#include FT_FONT_FORMATS_H
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

std::string SizeText(std::size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

std::string CodeText(char32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
    return text;
}

std::string TooLarge(const std::string &name, long width, long height) {
    return name + " is " + std::to_string(width) + " x " + std::to_string(height) +
           " dots; a cell holds " + std::to_string(kColumns) + " x " + std::to_string(kRows);
}

bool Gzipped(std::string_view bytes) {
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
           static_cast<unsigned char>(bytes[1]) == 0x8B;
}

// Unpacks gzip data into unpacked, at most kMaxFontFileBytes of it, so that a small file cannot
// make a huge one (FreeType would unpack it without a bound). An empty error on success.
std::string Gunzip(std::string_view packed, const std::string &name, std::string &unpacked) {
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return "can't unpack " + name + ": out of memory";
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    int status = Z_OK;
    while (status == Z_OK) {
        const std::size_t done = unpacked.size();
        if (done > kMaxFontFileBytes)
            break;
        unpacked.resize(std::min(done + (std::size_t(64) << 10), kMaxFontFileBytes + 1));
        stream.next_out = reinterpret_cast<Bytef *>(unpacked.data() + done);
        stream.avail_out = static_cast<uInt>(unpacked.size() - done);
        status = inflate(&stream, Z_NO_FLUSH);
        unpacked.resize(unpacked.size() - stream.avail_out);
        if (status == Z_BUF_ERROR && stream.avail_in == 0)
            break;
    }
    inflateEnd(&stream);
    if (unpacked.size() > kMaxFontFileBytes)
        return name + " unpacks to more than " + SizeText(kMaxFontFileBytes) +
               ", more than any font of 5 x 7 cells takes";
    if (status != Z_STREAM_END)
        return name + " is damaged: its gzip data end early or do not unpack";
    return {};
}

struct LibraryDone {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceDone {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};

// One glyph as the file has it: its bitmap box around the origin on the baseline (x to the right,
// y up, top the row above the box), its advance, and its dots while the box could fit a cell.
struct FileGlyph {
    char32_t code = 0;
    int x = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int advance = 0;
    // A row a byte, top first, bit 7 the box's left column.
    std::array<std::uint8_t, kRows> rows{};

    // A blank glyph (a space) may have no box at all.
    bool Boxed() const { return width > 0 && height > 0; }
};

bool Control(char32_t code) { return code < 0x20 || (code >= 0x7F && code < 0xA0); }

// Reads the rendered glyph in slot into glyph; false for a bitmap whose pixels it cannot read.
bool TakeBitmap(const FT_GlyphSlot slot, FileGlyph &glyph) {
    const FT_Bitmap &bitmap = slot->bitmap;
    glyph.x = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.height = static_cast<int>(bitmap.rows);
    glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (!glyph.Boxed())
        return true;
    // FreeType gives a box without a buffer for a BDF glyph whose BITMAP lines are missing.
    if (bitmap.buffer == nullptr ||
        (bitmap.pixel_mode != FT_PIXEL_MODE_MONO && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY))
        return false;
    // A box too large for a cell makes the font too large; its dots are never drawn.
    if (glyph.width > kColumns || glyph.height > kRows)
        return true;
    const int pitch = std::abs(bitmap.pitch);
    for (int row = 0; row < glyph.height; ++row) {
        // A negative pitch stores the rows bottom first.
        const unsigned char *line =
            bitmap.buffer + (bitmap.pitch < 0 ? glyph.height - 1 - row : row) * pitch;
        for (int column = 0; column < glyph.width; ++column) {
            const bool lit = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                                 ? (line[column / 8] >> (7 - column % 8) & 1) != 0
                                 : line[column] * 2 >= bitmap.num_grays;
            if (lit)
                glyph.rows[static_cast<std::size_t>(row)] |=
                    static_cast<std::uint8_t>(0x80 >> column);
        }
    }
    return true;
}

// The columns a glyph's box takes in the cell, counted from the origin or from the box's own left
// edge when it starts left of the origin.
int CellWidth(const FileGlyph &glyph) {
    return glyph.Boxed() ? glyph.x + glyph.width - std::min(0, glyph.x) : 0;
}

CellGlyph CellOf(const FileGlyph &glyph, int bottom) {
    CellGlyph cell;
    // How far the box moves right to start in the left column; the glyph begins at its origin,
    // and still keeps a column in the cell when the box starts far left of it.
    const int shift = glyph.Boxed() ? -std::min(0, glyph.x) : 0;
    cell.left = std::min(shift, kColumns - 1);
    int lastLit = -1;
    if (glyph.width <= kColumns && glyph.height <= kRows)
        for (int row = 0; row < glyph.height; ++row)
            for (int column = 0; column < glyph.width; ++column) {
                if ((glyph.rows[static_cast<std::size_t>(row)] >> (7 - column) & 1) == 0)
                    continue;
                const int y = glyph.top - 1 - row;
                const int cellColumn = shift + glyph.x + column;
                cell.SetLit(kRows - 1 - (y - bottom), cellColumn, true);
                lastLit = std::max(lastLit, cellColumn);
            }
    const int room = kColumns - cell.left;
    cell.width = std::clamp(std::max(glyph.advance - 1, lastLit + 1 - cell.left), 1, room);
    return cell;
}

// The family name, without the control characters that a name to show cannot hold.
std::string FamilyName(FT_Face face) {
    BDF_PropertyRec property{};
    std::string name;
    if (FT_Get_BDF_Property(face, "FAMILY_NAME", &property) == 0 &&
        property.type == BDF_PROPERTY_TYPE_ATOM && property.u.atom != nullptr) {
        name = property.u.atom;
        // A BDF string writes a quote in it twice, and FreeType's BDF reader keeps both.
        if (std::strcmp(FT_Get_Font_Format(face), "BDF") == 0)
            for (std::size_t at = 0; (at = name.find("\"\"", at)) != std::string::npos; ++at)
                name.erase(at, 1);
    } else if (face->family_name != nullptr) {
        name = face->family_name;
    }
    std::erase_if(name, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
    return FontNameCut(name);
}

// The strike to read: the tallest that fits a cell, else the smallest; -1 when there is none.
int ChosenStrike(FT_Face face) {
    int chosen = -1;
    for (int i = 0; i < face->num_fixed_sizes; ++i) {
        const int height = face->available_sizes[i].height;
        if (chosen < 0)
            chosen = i;
        const int best = face->available_sizes[chosen].height;
        if (height <= kRows ? best > kRows || height > best : best > kRows && height < best)
            chosen = i;
    }
    return chosen;
}

FontFileRead Failed(std::string error) { return {std::nullopt, std::move(error)}; }

FontFileRead ReadFace(FT_Face face, const std::string &name) {
    const int strike = ChosenStrike(face);
    if (strike < 0)
        return Failed(name + " has no bitmaps (an outline font); a cell takes a bitmap font of " +
                      std::to_string(kColumns) + " x " + std::to_string(kRows) + " dots");
    if (FT_Select_Size(face, strike) != 0)
        return Failed(name + " is damaged: its bitmaps cannot be chosen");
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0)
        return Failed(name + " does not map its glyphs to Unicode characters");
    if (face->num_glyphs > kMaxFontGlyphs)
        return Failed(name + " has more than " + std::to_string(kMaxFontGlyphs) +
                      " glyphs; a font may have at most that many");

    std::vector<FileGlyph> glyphs;
    FT_UInt index = 0;
    for (FT_ULong code = FT_Get_First_Char(face, &index); index != 0;
         code = FT_Get_Next_Char(face, code, &index)) {
        if (code > 0x10FFFF || Control(static_cast<char32_t>(code)))
            continue;
        if (glyphs.size() >= static_cast<std::size_t>(kMaxFontGlyphs))
            return Failed(name + " has more than " + std::to_string(kMaxFontGlyphs) +
                          " characters; a font may have at most that many");
        FileGlyph glyph;
        glyph.code = static_cast<char32_t>(code);
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_MONOCHROME | FT_LOAD_TARGET_MONO) !=
                0 ||
            !TakeBitmap(face->glyph, glyph))
            return Failed(name + " is damaged: the glyph of " + CodeText(glyph.code) +
                          " cannot be read");
        glyphs.push_back(glyph);
    }
    if (glyphs.empty())
        return Failed(name + " has no characters");

    // The rows from the font's descent, or the lowest bitmap row, up to its ascent or the highest.
    const long ascent = face->size->metrics.ascender / 64;
    const long descent = -face->size->metrics.descender / 64;
    long top = ascent - 1;
    long bottom = -descent;
    long width = 0;
    for (const FileGlyph &glyph : glyphs) {
        width = std::max<long>(width, CellWidth(glyph));
        if (glyph.Boxed()) {
            top = std::max<long>(top, glyph.top - 1);
            bottom = std::min<long>(bottom, glyph.top - glyph.height);
        }
    }
    const long height = std::max(0L, top - bottom + 1);
    if (width > kColumns || height > kRows)
        return Failed(TooLarge(name, width, height));

    Font font;
    font.SetName(FamilyName(face));
    for (const FileGlyph &glyph : glyphs)
        font.Set(glyph.code, CellOf(glyph, static_cast<int>(bottom)));
    return {std::move(font), {}};
}

} // namespace

FontFileRead ReadFontBytes(std::string_view bytes, const std::string &name) {
    if (bytes.empty())
        return Failed(name + " is empty, not a font file");
    if (bytes.size() > kMaxFontFileBytes)
        return Failed(name + " is larger than " + SizeText(kMaxFontFileBytes) +
                      ", more than any font of 5 x 7 cells takes");
    std::string unpacked;
    if (Gzipped(bytes)) {
        if (std::string error = Gunzip(bytes, name, unpacked); !error.empty())
            return Failed(std::move(error));
        bytes = unpacked;
    }

    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return Failed("can't read " + name + ": FreeType does not start");
    const std::unique_ptr<FT_LibraryRec_, LibraryDone> libraryHeld(library);
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte *>(bytes.data()),
                           static_cast<FT_Long>(bytes.size()), 0, &face) != 0)
        return Failed(name + " is not a font file that can be read (BDF, PCF or OpenType bitmaps), "
                             "or it is damaged");
    const std::unique_ptr<FT_FaceRec_, FaceDone> faceHeld(face);
    return ReadFace(face, name);
}

FontFileRead ReadFontFile(const std::string &path) {
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return Failed("can't open " + path + ": " + std::strerror(errno));
    std::string bytes;
    std::size_t got = 0;
    constexpr std::size_t kChunk = std::size_t(64) << 10;
    do {
        bytes.resize(bytes.size() + kChunk);
        got = std::fread(bytes.data() + bytes.size() - kChunk, 1, kChunk, file);
        bytes.resize(bytes.size() - kChunk + got);
    } while (got == kChunk && bytes.size() <= kMaxFontFileBytes);
    const int error = std::ferror(file) ? errno : 0;
    std::fclose(file);
    if (error != 0)
        return Failed("can't read " + path + ": " +
                      (error == EISDIR ? std::string("it is a folder") : std::strerror(error)));
    return ReadFontBytes(bytes, path);
}
