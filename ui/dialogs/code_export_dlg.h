#pragma once

#include "ui/modals.h"

#include <QDialog>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// The Export Code dialog: the layout of the words (columns or rows, where the scan starts, which
// bit comes first, the word size and the base), the language, the array name and a preview of the
// first lines of the code as it will be written, which follows every change at once. OK stays
// off, and a line says why, while the name does not suit the language.
class CodeExportDlg : public QDialog {
    Q_OBJECT

public:
    // The lines the preview shows at most.
    static constexpr int kPreviewLines = 12;

    // The controls start as start says; the preview shows sequence's code.
    CodeExportDlg(const Sequence &sequence, const CodeChoice &start, QWidget *owner);

    // What the controls hold now.
    CodeChoice Answer() const;

private:
    void Update();

    const Sequence &m_sequence;
    QComboBox *m_orientation = nullptr;
    QComboBox *m_vertical = nullptr;
    QComboBox *m_horizontal = nullptr;
    QComboBox *m_bitOrder = nullptr;
    QComboBox *m_word = nullptr;
    QComboBox *m_base = nullptr;
    QComboBox *m_language = nullptr;
    QLineEdit *m_name = nullptr;
    QLabel *m_nameProblem = nullptr;
    QPlainTextEdit *m_preview = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};

// The first lines of the code as the dialog's preview shows them: at most lines lines of the text
// forms; for binary, the first bytes in hexadecimal, 16 to a line after their offset.
QString CodePreview(const Sequence &sequence, const CodeLayout &layout, const QString &name,
                    int lines);
