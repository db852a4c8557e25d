#pragma once

#include <QString>

class Modals;
class QWidget;
class TextFont;

// The name filter of the font files the text font may be read from, and of those it is saved as.
inline const QString kBdfFilter = QStringLiteral("BDF font (*.bdf)");
inline const QString kFontFileFilter =
    QStringLiteral("Bitmap fonts (*.bdf *.pcf *.pcf.gz *.otb);;All files (*)");

// The commands of a window over the text font that Text, Scrolling Text and the Studio's glyph
// editor draw with.
class FontCommands {
public:
    FontCommands(TextFont &font, Modals &modals, QWidget *owner)
        : m_font(font), m_modals(modals), m_owner(owner) {}

    // A font file chosen in the open dialog (BDF, PCF, PCF.gz, OTB) becomes the text font. A
    // file that gives no font leaves the font as it was, with a box that gives the reader's
    // reason.
    void ChooseFile();
    // Back to the built-in font.
    void UseBuiltIn();
    // The text font written as a BDF file chosen in the save dialog (offered where its file is),
    // which is then the font's file; a failure says so in the file box, and the font's file
    // stays.
    void SaveBdf();
    // Reads the font file that the application's settings name, when they name one, and from
    // then on keeps there the file of every font the text font takes (none for the built-in font
    // and its edits). A file named there that gives no font (gone since, say) leaves the font as
    // it was, quietly: a box at start would stand before the window had shown anything.
    void Remember();

private:
    TextFont &m_font;
    Modals &m_modals;
    QWidget *m_owner;
};
