#pragma once

#include "core/font.h"

#include <QObject>
#include <QString>

// The font the text tools draw with, shared by every window's commands: the built-in font until
// another is chosen, and the font file it came from. It says when it changes, so that the dialogs
// and the glyph editor follow it. Reading a font file is the caller's: this layer knows no file
// formats.
class TextFont : public QObject {
    Q_OBJECT

public:
    explicit TextFont(QObject *parent = nullptr) : QObject(parent) {}

    const Font &Current() const { return m_font; }
    // The font file the font was read from or last saved to, with its full path, whether edited
    // since or not; empty for the built-in font and its edits.
    const QString &File() const { return m_file; }

    // Puts font in place of the current one, as read from or saved to file (empty: no file).
    void Set(Font font, QString file = {});
    // The font as it stands now saved to file.
    void SetFile(QString file);
    // Back to the built-in font, with no file.
    void UseBuiltIn() { Set(Font::BuiltIn()); }
    // Adds or replaces the glyph of code, or removes it; the file stays. Nothing is said when
    // nothing changes.
    void SetGlyph(char32_t code, const CellGlyph &glyph);
    void RemoveGlyph(char32_t code);

signals:
    void changed();

private:
    Font m_font = Font::BuiltIn();
    QString m_file;
};
