#pragma once

#include <string>
#include <vector>

class Document;
class Font;
class Modals;
class TextFont;
class QWidget;

// Lists the characters font lacks in a box, before they are drawn as '?'.
void ReportMissingCharacters(Modals &modals, QWidget *owner,
                             const std::vector<std::string> &characters, const Font &font);

// The editing commands of a window over document that ask or tell something: Text, Copy and
// Paste. Each change is one undo step.
class EditCommands {
public:
    EditCommands(Document &document, const TextFont &font, Modals &modals, QWidget *owner)
        : m_document(document), m_font(font), m_modals(modals), m_owner(owner) {}

    // Up to 8 characters typed by the user, drawn in the text font one per cell where the user
    // placed them.
    void Text();
    // The pattern as SAVE writes it, onto the clipboard.
    void Copy();
    // The clipboard's pattern into the current frame, or its sequence in place of the sequence:
    // first the forms ParsePatternText and ParseCSequence read, then the code of Export Code in
    // the layout last chosen there (LastCodeChoice). Anything else is refused with a box that
    // says why.
    void Paste();

private:
    Document &m_document;
    const TextFont &m_font;
    Modals &m_modals;
    QWidget *m_owner;
};
