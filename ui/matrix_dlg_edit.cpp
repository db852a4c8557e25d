// The editing commands of the main window's menu.
#include "ui/matrix_dlg.h"

#include "core/font.h"
#include "core/pattern_file.h"
#include "core/pattern_text.h"
#include "media/field_picture.h"
#include "ui/modals.h"
#include "ui/typed_text.h"

#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>

// Every edit of the current frame passes through here. Playback stops before the change, so the
// field never shows a played frame over an edit.
void CMatrixDlg::Edit(const std::function<void(DotMatrixFrame &)> &change) {
    StopPlayback();
    m_editor.Edit(change);
}

// Changes to the whole sequence, such as frame operations, follow the same order: stop playback,
// then change.
void CMatrixDlg::Change(const std::function<void(Sequence &)> &change) {
    StopPlayback();
    m_editor.Change(change);
}

// Undo and redo also stop playback before they change the frames.
void CMatrixDlg::OnUndo() {
    StopPlayback();
    m_editor.Undo();
}

void CMatrixDlg::OnRedo() {
    StopPlayback();
    m_editor.Redo();
}

// The dialog limits the input to kTextLength; an empty optional means the user cancelled, and
// nothing is drawn.
void CMatrixDlg::OnText() {
    const auto text =
        m_modals.AskText(this, QStringLiteral("Text (up to 8 characters):"), int(kTextLength));
    if (!text)
        return;
    // The list is cut to kTextLength entries, counted as TextCharacters splits the text, not in
    // QChars.
    const QStringList characters = TextCharacters(*text).mid(0, int(kTextLength));
    // The message only informs: the text is still drawn after it closes.
    ReportMissingCharacters(characters);
    // One byte per character, so that a character the font lacks takes one cell, as '?'.
    Edit([&](DotMatrixFrame &frame) { DrawText(frame, FontText(characters)); });
}

void CMatrixDlg::ReportMissingCharacters(const QStringList &characters) {
    if (const QStringList missing = MissingCharacters(characters); !missing.isEmpty())
        m_modals.ShowMessage(
            this, QStringLiteral("The font has no dots for %1.").arg(missing.join(' ')),
            MessageIcon::Information, QStringLiteral("Each of these characters shows as '?'."));
}

void CMatrixDlg::OnCopy() {
    QGuiApplication::clipboard()->setText(QString::fromStdString(FormatPattern(m_frame)));
}

// An unreadable clipboard gives an empty optional. In that case only the warning appears, no undo
// step is made, and playback goes on.
void CMatrixDlg::OnPaste() {
    const auto codes = ParsePatternText(QGuiApplication::clipboard()->text().toStdString());
    if (!codes) {
        m_modals.ShowMessage(this, QStringLiteral("The clipboard holds no pattern."),
                             MessageIcon::Warning,
                             QStringLiteral("Paste takes the 40 column codes as SAVE writes them "
                                            "(0x00,0x7C,...) or as C source prints them "
                                            "(0x00, 0x7C, ...)."));
        return;
    }
    Edit([&](DotMatrixFrame &frame) { frame.DecodeAll(*codes); });
}

// The PNG is rendered in memory before the file name is asked for, with the grid as the Grid box
// shows it now.
void CMatrixDlg::OnExportPng() {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    FieldPicture(m_frame, m_grid->isChecked()).save(&buffer, "PNG");
    ExportFile(QStringLiteral("PNG image (*.png)"), QStringLiteral("png"), png);
}

void CMatrixDlg::OnExportC() {
    ExportFile(QStringLiteral("C source (*.c *.h)"), QStringLiteral("c"),
               QByteArray::fromStdString(FormatCArray(m_frame)));
}

void CMatrixDlg::ExportFile(const QString &nameFilter, const QString &suffix,
                            const QByteArray &bytes) {
    // An empty path means the save dialog was cancelled, and nothing is written. Otherwise the
    // path is encoded for the file system and ReportFile is given the result of the write.
    const QString path = m_modals.SaveFileName(this, nameFilter, suffix, LastFolder());
    if (!path.isEmpty())
        ReportFile(path, WriteFileReplacing(QFile::encodeName(path).toStdString(),
                                            std::string_view(bytes.constData(), bytes.size())));
}
