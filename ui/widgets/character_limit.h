#pragma once

#include <QValidator>

// Refuses text of more than maxLength characters as the user sees them (TextCharacters), so that
// a field stops at the limit however many bytes or UTF-16 units a character takes.
class CharacterLimit : public QValidator {
public:
    CharacterLimit(int maxLength, QObject *parent) : QValidator(parent), m_maxLength(maxLength) {}

    State validate(QString &input, int &position) const override;

private:
    int m_maxLength;
};
