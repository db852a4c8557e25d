/*
 * Caps a field's length by counting, with TextCharacters, the characters of its text converted to
 * std::string.
 */
#include "ui/widgets/character_limit.h"

#include "core/typed_text.h"

QValidator::State CharacterLimit::validate(QString &input, int &) const {
    return TextCharacters(input.toStdString()).size() <= std::size_t(m_maxLength) ? Acceptable
                                                                                  : Invalid;
}
