/*
 * Builds the Text dialog and keeps its preview in step. Each change to the text, the start cell or
 * the alignment calls ShowPreview, which reads Answer, lays the characters out with the font
 * through DrawText into m_previewed and shows that frame. The constructor draws the first preview
 * itself, once every control exists.
 */
#include "ui/dialogs/text_dlg.h"

#include "core/typed_text.h"
#include "ui/dialog_units.h"
#include "ui/widgets/character_limit.h"
#include "ui/widgets/field_preview.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

TextDlg::TextDlg(const Font &font, QWidget *owner) : QDialog(owner), m_font(font) {
    setWindowTitle(QStringLiteral("Text"));
    SetDialogFont(*this);

    m_text = new QLineEdit(this);
    m_text->setObjectName("text");
    m_text->setValidator(new CharacterLimit(int(kTextLength), m_text));
    m_start = new QSpinBox(this);
    m_start->setObjectName("start");
    // Cells are counted from 1 here and become indexes from 0 in Answer.
    m_start->setRange(1, kCells);
    auto *left = new QRadioButton(QStringLiteral("&Left"), this);
    left->setObjectName("left");
    m_centre = new QRadioButton(QStringLiteral("&Centre"), this);
    m_centre->setObjectName("centre");
    m_right = new QRadioButton(QStringLiteral("&Right"), this);
    m_right->setObjectName("right");
    // The group keeps the three exclusive; none starts checked, and Answer then gives Left.
    auto *alignments = new QButtonGroup(this);
    auto *alignment = RadioPair(left, m_centre);
    // Right goes after the two buttons RadioPair lays out, as the third.
    alignment->insertWidget(2, m_right);
    for (QRadioButton *button : {left, m_centre, m_right})
        alignments->addButton(button);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Text (up to 8 characters):"), m_text);
    form->addRow(QStringLiteral("&Start cell:"), m_start);
    form->addRow(QStringLiteral("Alignment:"), alignment);
    m_preview = new QLabel(this);
    m_preview->setObjectName("preview");

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_preview);
    layout->addWidget(buttons);

    connect(m_text, &QLineEdit::textChanged, this, &TextDlg::ShowPreview);
    connect(m_start, &QSpinBox::valueChanged, this, &TextDlg::ShowPreview);
    connect(alignments, &QButtonGroup::buttonToggled, this, &TextDlg::ShowPreview);
    ShowPreview();
}

void TextDlg::ShowPreview() {
    const TextAnswer answer = Answer();
    // The text goes in as a std::string, split into characters by TextCharacters and mapped to the
    // font's glyphs by FontText before drawing.
    DrawText(m_previewed, FontText(TextCharacters(answer.text.toStdString()), m_font), m_font,
             answer.placement);
    ShowFieldPreview(*m_preview, m_previewed);
}

TextAnswer TextDlg::Answer() const {
    const TextAlignment alignment = m_centre->isChecked()  ? TextAlignment::Centre
                                    : m_right->isChecked() ? TextAlignment::Right
                                                           : TextAlignment::Left;
    // The spin box's cell less 1: Start cell 3 gives index 2.
    return {m_text->text(), {m_start->value() - 1, alignment}};
}
