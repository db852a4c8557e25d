#pragma once

#include <QStringList>
#include <QValidator>
#include <string>

// Text the user types for the built-in font, counted and converted character by character.

// The characters of text as the user sees them (grapheme clusters): a letter with a combining
// accent, or an emoji made of two UTF-16 units, is one character.
QStringList TextCharacters(const QString &text);

// Whether the font draws the character as itself: printable ASCII.
bool FontHas(const QString &character);

// One byte per character, as DrawText takes it: the character itself when the font has it, '?'
// otherwise.
std::string FontText(const QStringList &characters);

// The characters the font lacks, each once, in the order they first appear.
QStringList MissingCharacters(const QStringList &characters);

// Refuses text of more than maxLength characters (TextCharacters), so that a field stops at the
// limit however many bytes or UTF-16 units a character takes.
class CharacterLimit : public QValidator {
public:
    CharacterLimit(int maxLength, QObject *parent) : QValidator(parent), m_maxLength(maxLength) {}

    State validate(QString &input, int &position) const override;

private:
    int m_maxLength;
};
