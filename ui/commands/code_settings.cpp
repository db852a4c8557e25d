/*
 * Keeps the last choices for generated code between runs. RememberCodeChoice stores each layout
 * field as a name made by a *Name function; LastCodeChoice reads each back through the matching
 * *Named function. A missing or unreadable value falls back to a default. Both functions must open
 * the same settings store for the round trip to hold.
 */
#include "ui/commands/code_settings.h"

#include "ui/matrix_app.h"

#include <QSettings>

namespace {

// The choice named by the setting key, or the default's.
template <typename Choice>
Choice Named(const QSettings &settings, const char *key,
             std::optional<Choice> (*named)(std::string_view), Choice otherwise) {
    // The stored value is read as text and handed to the parser; a name it does not accept gives
    // the fallback instead.
    const std::string name = settings.value(QLatin1String(key)).toString().toStdString();
    return named(name).value_or(otherwise);
}

} // namespace

CodeChoice LastCodeChoice() {
    const QSettings settings(kApplicationName, QStringLiteral("orvane"));
    const CodeChoice none;
    CodeChoice choice;
    CodeLayout &layout = choice.layout;
    layout.orientation =
        Named(settings, "code/orientation", &OrientationNamed, none.layout.orientation);
    // These three fall back to false rather than to the default choice's value.
    layout.fromBottom = Named(settings, "code/vertical", &FromBottomNamed, false);
    layout.fromRight = Named(settings, "code/horizontal", &FromRightNamed, false);
    layout.lsbFirst = Named(settings, "code/bitOrder", &LsbFirstNamed, false);
    // A missing key reads as 8, but a stored size that IsWordSize rejects falls back to the
    // default choice's word size.
    const int bits = settings.value(QStringLiteral("code/wordBits"), 8).toInt();
    layout.wordBits = IsWordSize(bits) ? bits : none.layout.wordBits;
    layout.base = Named(settings, "code/base", &BaseNamed, none.layout.base);
    layout.language = Named(settings, "code/language", &LanguageNamed, none.layout.language);
    const QString name = settings.value(QStringLiteral("code/name"), none.name).toString();
    // The name is checked against the language just read, so the language must be read first. A
    // name that does not fit that language is replaced by the default name.
    choice.name = IsCodeName(name.toStdString(), layout.language) ? name : none.name;
    return choice;
}

void RememberCodeChoice(const CodeChoice &choice) {
    QSettings settings(kApplicationName, QStringLiteral("orvane"));
    const CodeLayout &layout = choice.layout;
    settings.setValue(QStringLiteral("code/orientation"), OrientationName(layout.orientation));
    settings.setValue(QStringLiteral("code/vertical"), VerticalName(layout.fromBottom));
    settings.setValue(QStringLiteral("code/horizontal"), HorizontalName(layout.fromRight));
    settings.setValue(QStringLiteral("code/bitOrder"), BitOrderName(layout.lsbFirst));
    settings.setValue(QStringLiteral("code/wordBits"), layout.wordBits);
    settings.setValue(QStringLiteral("code/base"), BaseName(layout.base));
    settings.setValue(QStringLiteral("code/language"), LanguageName(layout.language));
    settings.setValue(QStringLiteral("code/name"), choice.name);
}
