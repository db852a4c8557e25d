#pragma once

#include <cstddef>
#include <optional>

class Document;
class Modals;
class QWidget;
class Sequence;
class TextFont;

// The content-in commands of a window over document: a message as frames that scroll it or show
// it page by page, in the text font, and a picture or an animated GIF as dots. Each is one undo
// step; the first new frame is current.
class ContentCommands {
public:
    ContentCommands(Document &document, const TextFont &font, Modals &modals, QWidget *owner)
        : m_document(document), m_font(font), m_modals(modals), m_owner(owner) {}

    void ScrollingText();
    void ImportImage();

private:
    // Puts frames into the sequence as one undo step: before frame at, or in place of every frame
    // when at is empty. A sequence that would grow past its limit is left as it is, with a box.
    void PutFrames(const Sequence &frames, std::optional<std::size_t> at);

    Document &m_document;
    const TextFont &m_font;
    Modals &m_modals;
    QWidget *m_owner;
};
