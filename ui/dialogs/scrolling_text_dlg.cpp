/*
 * Builds the Scrolling text dialog. Scroll and Pages each own a child widget of controls, indented
 * 20 px beneath them, and ShowMode enables only the chosen one, so switching mode greys the
 * other's controls without hiding them. OK follows whether the message has any text. Answer reads
 * every control whatever the mode, leaving the caller to use pages to choose which settings count.
 */
#include "ui/dialogs/scrolling_text_dlg.h"

#include "core/sequence.h"
#include "ui/dialog_units.h"
#include "ui/matrix_app.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <limits>

ScrollingTextDlg::ScrollingTextDlg(QWidget *owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Scrolling Text"));
    SetDialogFont(*this);

    m_text = new QLineEdit(this);
    m_text->setObjectName("text");
    m_text->setMinimumWidth(320);
    // A field cuts a longer paste at its limit without a word; without one, a message too long
    // for a sequence reaches the window whole, which says so.
    m_text->setMaxLength(std::numeric_limits<int>::max());
    auto *textLabel = new QLabel(QStringLiteral("&Message:"), this);
    textLabel->setBuddy(m_text);

    auto *scroll = new QRadioButton(QStringLiteral("&Scroll"), this);
    scroll->setObjectName("scroll");
    m_pages = new QRadioButton(QStringLiteral("&Pages of 8 characters"), this);
    m_pages->setObjectName("pages");
    // The group keeps Scroll and Pages exclusive apart from the other radios in the dialog.
    auto *modes = new QButtonGroup(this);
    modes->addButton(scroll);
    modes->addButton(m_pages);

    // Left and Right are children of this widget, so Qt's auto-exclusion pairs them apart from the
    // other radios, and disabling the widget disables all its controls at once.
    m_scrollControls = new QWidget(this);
    // Neither Left nor Right starts checked; Answer gives Left unless Right is checked.
    auto *left = new QRadioButton(QStringLiteral("&Left"), m_scrollControls);
    left->setObjectName("left");
    m_right = new QRadioButton(QStringLiteral("R&ight"), m_scrollControls);
    m_right->setObjectName("right");
    m_speed = new QDoubleSpinBox(m_scrollControls);
    m_speed->setObjectName("speed");
    // The speeds orvane-cli scroll takes.
    m_speed->setRange(0.01, 1000);
    m_speed->setDecimals(2);
    m_speed->setValue(ScrollOptions{}.columnsPerSecond);
    m_speed->setSuffix(QStringLiteral(" columns a second"));
    m_proportional = new QCheckBox(QStringLiteral("Pr&oportional"), m_scrollControls);
    m_proportional->setObjectName("proportional");
    m_proportional->setToolTip(
        QStringLiteral("each character takes its own width, not the cell's 5 columns"));
    auto *scrollForm = new QFormLayout(m_scrollControls);
    scrollForm->setContentsMargins(20, 0, 0, 0);
    scrollForm->addRow(QStringLiteral("Direction:"), RadioPair(left, m_right));
    scrollForm->addRow(QStringLiteral("Sp&eed:"), m_speed);
    scrollForm->addRow(m_proportional);

    m_pageControls = new QWidget(this);
    m_hold = new QSpinBox(m_pageControls);
    m_hold->setObjectName("hold");
    m_hold->setRange(kMinDurationMs, kMaxDurationMs);
    m_hold->setValue(ScrollingTextAnswer{}.holdMs);
    m_hold->setSuffix(QStringLiteral(" ms"));
    auto *pageForm = new QFormLayout(m_pageControls);
    pageForm->setContentsMargins(20, 0, 0, 0);
    pageForm->addRow(QStringLiteral("&Hold each page:"), m_hold);

    // Neither starts checked; Answer reads only Append, so the frames replace the sequence unless
    // Append is picked.
    auto *replace = new QRadioButton(QStringLiteral("&Replace the sequence"), this);
    replace->setObjectName("replace");
    m_append = new QRadioButton(QStringLiteral("&Append to it"), this);
    m_append->setObjectName("append");
    auto *results = new QButtonGroup(this);
    results->addButton(replace);
    results->addButton(m_append);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
    // The message starts empty, so OK starts off; the lambda then follows each edit, so deleting
    // the last character turns it off again.
    ok->setEnabled(false);
    connect(m_text, &QLineEdit::textChanged, ok,
            [ok](const QString &text) { ok->setEnabled(!text.isEmpty()); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(textLabel);
    layout->addWidget(m_text);
    layout->addWidget(scroll);
    layout->addWidget(m_scrollControls);
    layout->addWidget(m_pages);
    layout->addWidget(m_pageControls);
    layout->addLayout(RadioPair(replace, m_append));
    layout->addWidget(buttons);
    // Scroll is checked before ShowMode is connected, so ShowMode is called by hand right after to
    // set the controls.
    scroll->setChecked(true);
    // One connection is enough: in the exclusive group, choosing Pages untoggles Scroll and
    // choosing Scroll toggles it, so every switch arrives.
    connect(scroll, &QRadioButton::toggled, this, &ScrollingTextDlg::ShowMode);
    ShowMode();
}

void ScrollingTextDlg::ShowMode() {
    m_scrollControls->setEnabled(!m_pages->isChecked());
    m_pageControls->setEnabled(m_pages->isChecked());
}

ScrollingTextAnswer ScrollingTextDlg::Answer() const {
    ScrollingTextAnswer answer;
    answer.text = m_text->text();
    answer.pages = m_pages->isChecked();
    answer.scroll.direction = m_right->isChecked() ? ScrollDirection::Right : ScrollDirection::Left;
    answer.scroll.columnsPerSecond = m_speed->value();
    answer.scroll.proportional = m_proportional->isChecked();
    // The hold and the scroll settings are both filled in, whichever mode is chosen.
    answer.holdMs = m_hold->value();
    answer.append = m_append->isChecked();
    return answer;
}
