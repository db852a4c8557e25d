// The file commands of the main window: LOAD, SAVE and the question before unsaved work is lost.
#include "ui/matrix_dlg.h"

#include "core/sequence_file.h"
#include "ui/modals.h"

#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <cstring>

namespace {
// The one local file a drag carries, or nothing when it carries anything else.
QString DraggedFile(const QMimeData *data) {
    const QList<QUrl> urls = data->urls();
    return urls.size() == 1 && urls[0].isLocalFile() ? urls[0].toLocalFile() : QString();
}
} // namespace

bool CMatrixDlg::MayEnd() {
    if (!IsDirty())
        return true;
    switch (m_modals.AskUnsavedChanges(this)) {
    case UnsavedChoice::Save:
        return Save();
    case UnsavedChoice::Discard:
        return true;
    case UnsavedChoice::Cancel:
        break;
    }
    return false;
}

void CMatrixDlg::dragEnterEvent(QDragEnterEvent *event) {
    if (!DraggedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void CMatrixDlg::dropEvent(QDropEvent *event) {
    const QString path = DraggedFile(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    // After the drop has ended: the source waits for it while a box stands open.
    QTimer::singleShot(0, this, [this, path] { LoadFile(path); });
}

bool CMatrixDlg::IsDirty() { return FormatSequence(m_editor.Synced()) != m_savedText; }

void CMatrixDlg::MarkSaved() { m_savedText = FormatSequence(m_editor.Synced()); }

void CMatrixDlg::OnLoad() {
    const QString path = m_modals.OpenFileName(this, LastFolder());
    if (!path.isEmpty())
        LoadFile(path);
}

void CMatrixDlg::LoadFile(const QString &path) {
    if (!MayEnd())
        return;
    std::string text;
    const FileOutcome read = ReadSequenceText(QFile::encodeName(path).toStdString(), text);
    ReportFile(path, read);
    if (read != FileResult::Ok)
        return;
    SequenceLoad load;
    Change([&](Sequence &sequence) { load = DecodeSequence(text, sequence); });
    // A pattern file's line leaves the columns it does not reach as they were, so the work is
    // clean only when it equals what the file gives on its own.
    Sequence alone;
    DecodeSequence(text, alone);
    m_savedText = FormatSequence(alone);
    m_lastFile = QFileInfo(path).absoluteFilePath();
    if (load.unreadLine != 0)
        m_modals.ShowMessage(this, QString::fromStdString(UnreadLineMessage(load)),
                             MessageIcon::Warning, QStringLiteral("File: %1").arg(path));
}

void CMatrixDlg::OnSave() { Save(); }

bool CMatrixDlg::Save() {
    const QString path = m_modals.SaveFileName(this, kAnyFileFilter, QString(), m_lastFile);
    if (path.isEmpty())
        return false;
    const FileOutcome outcome =
        SaveSequence(QFile::encodeName(path).toStdString(), m_editor.Synced());
    ReportFile(path, outcome);
    if (outcome != FileResult::Ok)
        return false;
    MarkSaved();
    m_lastFile = QFileInfo(path).absoluteFilePath();
    return true;
}

QString CMatrixDlg::LastFolder() const {
    if (m_lastFile.isEmpty())
        return {};
    const QString folder = QFileInfo(m_lastFile).absolutePath();
    return folder.endsWith('/') ? folder : folder + '/';
}

void CMatrixDlg::ReportFile(const QString &path, const FileOutcome &outcome) {
    if (outcome == FileResult::Ok)
        return;
    m_modals.ShowMessage(this,
                         outcome == FileResult::OpenFailed
                             ? QStringLiteral("ERROR CAN'T OPEN FILE")
                             : QStringLiteral("ERROR CAN'T WRITE FILE"),
                         MessageIcon::None,
                         QStringLiteral("File: %1\nReason: %2")
                             .arg(path, QString::fromLocal8Bit(std::strerror(outcome.error))));
}
