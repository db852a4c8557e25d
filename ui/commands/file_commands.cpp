/*
 * Handles LOAD, SAVE and the question about unsaved work, with one function that reports file
 * failures. LoadFile calls MayEnd before reading, and MayEnd may call Save, so loading over
 * unsaved work can save it first. Each path asks through m_modals and passes its FileOutcome to
 * ReportFile.
 */
#include "ui/commands/file_commands.h"

#include "app/document.h"
#include "ui/modals.h"

#include <QMimeData>
#include <QUrl>
#include <cstring>

// Ok shows nothing. OpenFailed gets the open title and every other result the write title. The
// reason is strerror of outcome.error, read in the local encoding.
void ReportFile(Modals &modals, QWidget *owner, const QString &path, const FileOutcome &outcome) {
    if (outcome == FileResult::Ok)
        return;
    modals.ShowMessage(owner,
                       outcome == FileResult::OpenFailed ? QStringLiteral("ERROR CAN'T OPEN FILE")
                                                         : QStringLiteral("ERROR CAN'T WRITE FILE"),
                       MessageIcon::None,
                       QStringLiteral("File: %1\nReason: %2")
                           .arg(path, QString::fromLocal8Bit(std::strerror(outcome.error))));
}

bool FileCommands::MayEnd() {
    if (!m_document.IsDirty())
        return true;
    // Cancel falls out of the switch to false, keeping the work.
    switch (m_modals.AskUnsavedChanges(m_owner)) {
    case UnsavedChoice::Save:
        // Save's result decides: a cancelled or failed save keeps the work and stops the load or
        // the close.
        return Save();
    case UnsavedChoice::Discard:
        return true;
    case UnsavedChoice::Cancel:
        break;
    }
    return false;
}

void FileCommands::Load() {
    const QString path = m_modals.OpenFileName(m_owner, m_document.LastFolder());
    if (!path.isEmpty())
        LoadFile(path);
}

void FileCommands::LoadFile(const QString &path) {
    if (!MayEnd())
        return;
    SequenceLoad load;
    const FileOutcome read = m_document.Load(path, load);
    ReportFile(m_modals, m_owner, path, read);
    // A non-zero unreadLine after a successful read gets its own warning. ReportFile shows nothing
    // for Ok, so at most one box appears.
    if (read == FileResult::Ok && load.unreadLine != 0)
        m_modals.ShowMessage(m_owner, QString::fromStdString(UnreadLineMessage(load)),
                             MessageIcon::Warning, QStringLiteral("File: %1").arg(path));
}

bool FileCommands::Save() {
    // The dialog starts at the last file's path, with no default suffix.
    const QString path =
        m_modals.SaveFileName(m_owner, kAnyFileFilter, QString(), m_document.LastFile());
    if (path.isEmpty())
        return false;
    const FileOutcome outcome = m_document.Save(path);
    ReportFile(m_modals, m_owner, path, outcome);
    return outcome == FileResult::Ok;
}

QString FileCommands::DraggedFile(const QMimeData &data) {
    const QList<QUrl> urls = data.urls();
    // Several URLs, or one that is not a local file, give an empty string.
    return urls.size() == 1 && urls[0].isLocalFile() ? urls[0].toLocalFile() : QString();
}
