#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

// The texts of window's visible labels and buttons that do not fit them, so that a cut text (a
// notice ending in "the Orvane d") shows up whatever the font. A push button needs its text and a
// small margin (styles ask for more than they need); a check box all that its style asks for.
inline QStringList LabelsThatDoNotFit(const QWidget *window) {
    QStringList cut;
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(window) || label->text().isEmpty())
            continue;
        const QSize needed = label->minimumSizeHint();
        const bool fits =
            label->wordWrap()
                ? label->heightForWidth(label->width()) <= label->height()
                : label->width() >= needed.width() && label->height() >= needed.height();
        if (!fits)
            cut.append(label->text());
    }
    for (const QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(window) || button->text().isEmpty())
            continue;
        const QString text = QString(button->text()).remove(QLatin1Char('&'));
        const int needed = qobject_cast<const QPushButton *>(button)
                               ? button->fontMetrics().horizontalAdvance(text) + 8
                               : button->sizeHint().width();
        if (needed > button->width())
            cut.append(button->text());
    }
    return cut;
}
