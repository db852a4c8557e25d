/*
 * Each setter replaces the font, a glyph or the file and emits changed; the glyph setters first
 * check the font and return silently when nothing would differ.
 */
#include "app/text_font.h"

void TextFont::Set(Font font, QString file) {
    m_font = std::move(font);
    m_file = std::move(file);
    emit changed();
}

void TextFont::SetFile(QString file) {
    m_file = std::move(file);
    emit changed();
}

void TextFont::SetGlyph(char32_t code, const CellGlyph &glyph) {
    if (const CellGlyph *old = m_font.Find(code); old && *old == glyph)
        return;
    m_font.Set(code, glyph);
    emit changed();
}

void TextFont::RemoveGlyph(char32_t code) {
    if (!m_font.Has(code))
        return;
    m_font.Remove(code);
    emit changed();
}
