// Feeds arbitrary bytes to the font file reader, through FreeType. ASan catches any read outside a
// bitmap; the checks below catch a reading that gives both a font and an error or neither, an
// error of more than one line, a glyph outside its cell, and a font that FormatBdf does not give
// back as itself.
#include "core/bdf_font.h"
#include "media/font_file.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const FontFileRead read =
        ReadFontBytes(std::string_view(reinterpret_cast<const char *>(data), size), "input");
    if (read.font.has_value() == !read.error.empty() || read.error.find('\n') != std::string::npos)
        std::abort();
    if (!read.font)
        return 0;
    for (const auto &entry : read.font->Glyphs()) {
        const CellGlyph &glyph = entry.second;
        if (glyph.width < 1 || glyph.left < 0 || glyph.left + glyph.width > kColumns)
            std::abort();
        for (const std::uint8_t row : glyph.rows)
            if (row >> kColumns != 0)
                std::abort();
    }
    const FontFileRead again = ReadFontBytes(FormatBdf(*read.font), "written");
    if (!again.font || !(*again.font == *read.font))
        std::abort();
    return 0;
}
