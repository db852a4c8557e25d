/*
 * Splits typed text into the characters a user sees (grapheme clusters) and maps them onto the
 * built-in font. FontText gives one byte per character for drawing, MissingCharacters lists what
 * the font cannot draw, and CharacterLimit counts clusters rather than UTF-16 units.
 */
#include "ui/typed_text.h"

#include "core/font.h"

#include <QTextBoundaryFinder>

QStringList TextCharacters(const QString &text) {
    QStringList characters;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // Each boundary closes the cluster begun at the previous one; toNextBoundary returns -1 past
    // the last boundary, which ends the loop.
    for (qsizetype start = 0, end = finder.toNextBoundary(); end >= 0;
         start = end, end = finder.toNextBoundary())
        characters.append(text.mid(start, end - start));
    return characters;
}

bool FontHas(const QString &character) {
    // Only a single UTF-16 unit can pass, so a surrogate pair or a letter with an accent is never
    // in the font.
    return character.size() == 1 && InFont(character[0].unicode());
}

std::string FontText(const QStringList &characters) {
    std::string bytes;
    for (const QString &character : characters)
        bytes += FontHas(character) ? char(character[0].unicode()) : '?';
    return bytes;
}

QStringList MissingCharacters(const QStringList &characters) {
    QStringList missing;
    for (const QString &character : characters)
        if (!FontHas(character) && !missing.contains(character))
            missing.append(character);
    return missing;
}

QValidator::State CharacterLimit::validate(QString &input, int &) const {
    return TextCharacters(input).size() <= m_maxLength ? Acceptable : Invalid;
}
