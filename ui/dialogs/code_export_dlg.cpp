/*
 * Runs the Export Code dialog: seven combo boxes and a name field, whose values Answer reads back
 * into a CodeChoice, and a read-only preview built from FormatCode. Update is the one place that
 * reacts to edits. It enables or disables fields for the language, checks the name, gates OK and
 * refreshes the preview. CodePreview cuts the formatted code to a few lines and shows raw bytes as
 * a hex dump.
 */
#include "ui/dialogs/code_export_dlg.h"

#include "ui/dialog_units.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A list of choices, each item's data the value it stands for.
QComboBox *Choices(QWidget *owner, const char *objectName,
                   std::initializer_list<std::pair<const char *, int>> items, int current) {
    // Each item carries its value as data, so reading a box back does not depend on item order.
    auto *box = new QComboBox(owner);
    box->setObjectName(objectName);
    for (const auto &[text, value] : items)
        box->addItem(QString::fromUtf8(text), value);
    // findData gives -1 for a value no item carries, and max falls back to the first item; a word
    // size of 12 would show "8 bits".
    box->setCurrentIndex(std::max(0, box->findData(current)));
    return box;
}

// Reads the current item's data, which every box built by Choices holds as an int.
int Value(const QComboBox *box) { return box->currentData().toInt(); }

} // namespace

QString CodePreview(const Sequence &sequence, const CodeLayout &layout, const QString &name,
                    int lines) {
    const auto code = FormatCode(sequence, layout, name.toStdString());
    // With no code, the preview is an empty string.
    if (!code)
        return {};
    QStringList shown;
    if (layout.language == CodeLanguage::Binary) {
        // Stops at the end of the code or once lines lines exist; 20 bytes give two lines,
        // "00000000" with 16 bytes and "00000010" with 4.
        for (std::size_t at = 0; at < code->size() && shown.size() < lines; at += 16) {
            // The offset is 8 zero-filled hex digits plus a space, and each byte adds a space and
            // 2 hex digits, so the first byte sits two spaces after the offset.
            QString line = QStringLiteral("%1 ").arg(at, 8, 16, QLatin1Char('0'));
            for (std::size_t i = at; i < std::min(code->size(), at + 16); ++i)
                line += QStringLiteral(" %1").arg(static_cast<unsigned char>((*code)[i]), 2, 16,
                                                  QLatin1Char('0'));
            shown << line;
        }
    } else {
        shown = QString::fromStdString(*code).split(QLatin1Char('\n'));
        // Text forms are cut by line; a trailing newline counts as an empty last line.
        if (shown.size() > lines)
            shown.resize(lines);
    }
    return shown.join(QLatin1Char('\n'));
}

CodeExportDlg::CodeExportDlg(const Sequence &sequence, const CodeChoice &start, QWidget *owner)
    : QDialog(owner), m_sequence(sequence) {
    setWindowTitle(QStringLiteral("Export Code"));
    SetDialogFont(*this);
    const CodeLayout &layout = start.layout;

    // Each box starts at start's value; the bools go in as 0 or 1, matching their items' data.
    m_orientation = Choices(this, "orientation",
                            {{"Columns: a word a column of 7 dots", int(CodeOrientation::Columns)},
                             {"Rows: words of a row of 40 dots", int(CodeOrientation::Rows)}},
                            int(layout.orientation));
    m_vertical =
        Choices(this, "vertical", {{"From the top", 0}, {"From the bottom", 1}}, layout.fromBottom);
    m_horizontal = Choices(this, "horizontal", {{"From the left", 0}, {"From the right", 1}},
                           layout.fromRight);
    m_bitOrder = Choices(this, "bitOrder",
                         {{"Most significant bit first", 0}, {"Least significant bit first", 1}},
                         layout.lsbFirst);
    m_word =
        Choices(this, "word", {{"8 bits", 8}, {"16 bits", 16}, {"32 bits", 32}, {"64 bits", 64}},
                layout.wordBits);
    m_base = Choices(this, "base",
                     {{"Hexadecimal", int(CodeBase::Hexadecimal)},
                      {"Decimal", int(CodeBase::Decimal)},
                      {"Binary", int(CodeBase::Binary)}},
                     int(layout.base));
    m_language = Choices(this, "language",
                         {{"C", int(CodeLanguage::C)},
                          {"C for Arduino (PROGMEM)", int(CodeLanguage::Arduino)},
                          {"Python", int(CodeLanguage::Python)},
                          {"JSON", int(CodeLanguage::Json)},
                          {"Raw bytes (no durations)", int(CodeLanguage::Binary)}},
                         int(layout.language));
    m_name = new QLineEdit(start.name, this);
    m_name->setObjectName("name");
    m_nameProblem = new QLabel(this);
    m_nameProblem->setObjectName("nameProblem");

    auto *form = new QFormLayout;
    // setBuddy lets each label's & mnemonic move focus to its field.
    const auto row = [&](const char *label, QWidget *field) {
        auto *text = new QLabel(QString::fromUtf8(label), this);
        text->setBuddy(field);
        form->addRow(text, field);
    };
    row("&Words:", m_orientation);
    row("&Vertical scan:", m_vertical);
    row("&Horizontal scan:", m_horizontal);
    row("&Bit order:", m_bitOrder);
    row("Word si&ze:", m_word);
    row("Ba&se:", m_base);
    row("&Language:", m_language);
    row("Array &name:", m_name);
    // The name-problem line sits under the name field without a label of its own.
    form->addRow(QString(), m_nameProblem);

    m_preview = new QPlainTextEdit(this);
    m_preview->setObjectName("preview");
    m_preview->setReadOnly(true);
    m_preview->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_preview->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_preview->setMinimumSize(DialogUnitsX(360), DialogUnitsY(110));
    auto *previewLabel = new QLabel(QStringLiteral("&Preview (the first lines):"), this);
    previewLabel->setBuddy(m_preview);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layoutBox = new QVBoxLayout(this);
    layoutBox->addLayout(form);
    layoutBox->addWidget(previewLabel);
    layoutBox->addWidget(m_preview, 1);
    layoutBox->addWidget(m_buttons);

    // Connected only once every widget exists, as Update uses the buttons, the name line and the
    // preview.
    for (QComboBox *box :
         {m_orientation, m_vertical, m_horizontal, m_bitOrder, m_word, m_base, m_language})
        connect(box, &QComboBox::currentIndexChanged, this, &CodeExportDlg::Update);
    connect(m_name, &QLineEdit::textChanged, this, &CodeExportDlg::Update);
    // One call sets the enabled fields, OK and the preview for the starting values.
    Update();
}

CodeChoice CodeExportDlg::Answer() const {
    CodeChoice choice;
    // The ints stored as item data are cast back to their enums.
    choice.layout.orientation = CodeOrientation(Value(m_orientation));
    choice.layout.fromBottom = Value(m_vertical) != 0;
    choice.layout.fromRight = Value(m_horizontal) != 0;
    choice.layout.lsbFirst = Value(m_bitOrder) != 0;
    choice.layout.wordBits = Value(m_word);
    choice.layout.base = CodeBase(Value(m_base));
    choice.layout.language = CodeLanguage(Value(m_language));
    choice.name = m_name->text();
    return choice;
}

void CodeExportDlg::Update() {
    const CodeChoice choice = Answer();
    const CodeLanguage language = choice.layout.language;
    const bool binary = language == CodeLanguage::Binary;
    // Raw bytes carry no name and no written base.
    m_name->setEnabled(!binary);
    m_base->setEnabled(!binary);
    // A name the compiler or python3 would refuse is never written, so OK waits for a good one.
    const bool valid = IsCodeName(choice.name.toStdString(), language);
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(valid);
    // For Python the line ends "no keyword of C or Python."
    m_nameProblem->setText(
        valid ? QString()
              : QStringLiteral("Letters, digits and _, not a digit first, and no keyword of C%1.")
                    .arg(language == CodeLanguage::Python ? QStringLiteral(" or Python")
                                                          : QString()));
    m_nameProblem->setVisible(!valid);
    // With a bad name the preview keeps its last good text.
    if (valid)
        m_preview->setPlainText(CodePreview(m_sequence, choice.layout, choice.name, kPreviewLines));
}
