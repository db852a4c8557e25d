#include "app/document.h"

#include <QFile>
#include <QFileInfo>

Document::Document(DotMatrixFrame &live, QObject *parent) : QObject(parent), m_live(live) {
    MarkClean();
}

bool Document::Edit(const std::function<void(DotMatrixFrame &)> &change) {
    emit aboutToEdit();
    const bool changedAny = m_editor.Edit(change);
    Announce(changedAny);
    return changedAny;
}

bool Document::Change(const std::function<void(Sequence &)> &change) {
    emit aboutToEdit();
    const bool changedAny = m_editor.Change(change);
    Announce(changedAny);
    return changedAny;
}

bool Document::Undo() {
    emit aboutToEdit();
    const bool undone = m_editor.Undo();
    Announce(undone);
    return undone;
}

bool Document::DropLastStep() {
    emit aboutToEdit();
    const bool dropped = m_editor.Drop();
    Announce(dropped);
    return dropped;
}

bool Document::Redo() {
    emit aboutToEdit();
    const bool redone = m_editor.Redo();
    Announce(redone);
    return redone;
}

void Document::Show(std::size_t index) {
    m_editor.Show(index);
    Announce(false);
}

void Document::Refresh() { Announce(false); }

void Document::Announce(bool stepped) {
    // The revision also moves for writes that leave every dot as it was and for the current frame
    // shown again, so it only says when to look.
    if (const std::uint64_t revision = m_editor.Revision(); revision != m_announced) {
        m_announced = revision;
        const std::size_t current = m_editor.Synced().Current();
        if (stepped || current != m_shownIndex || !(m_live == m_shownFrame)) {
            m_shownIndex = current;
            m_shownFrame = m_live;
            emit changed();
        }
    }
    if (CanUndo() != m_couldUndo || CanRedo() != m_couldRedo) {
        m_couldUndo = CanUndo();
        m_couldRedo = CanRedo();
        emit undoStateChanged(m_couldUndo, m_couldRedo);
    }
}

FileOutcome Document::Load(const QString &path, SequenceLoad &load) {
    std::string text;
    const FileOutcome read = ReadSequenceText(QFile::encodeName(path).toStdString(), text);
    if (read != FileResult::Ok)
        return read;
    // A pattern file's line leaves the columns it does not reach as they were, so the work is
    // clean only when it equals what the file gives on its own. The file is the document's before
    // the change is said, so that whoever follows it sees the new saved state.
    Sequence alone;
    DecodeSequence(text, alone);
    m_savedText = FormatSequence(alone);
    m_lastFile = QFileInfo(path).absoluteFilePath();
    Change([&](Sequence &sequence) { load = DecodeSequence(text, sequence); });
    return read;
}

FileOutcome Document::Save(const QString &path) {
    const FileOutcome outcome = SaveSequence(QFile::encodeName(path).toStdString(), Frames());
    if (outcome != FileResult::Ok)
        return outcome;
    MarkClean();
    m_lastFile = QFileInfo(path).absoluteFilePath();
    return outcome;
}

bool Document::IsDirty() { return FormatSequence(Frames()) != m_savedText; }

void Document::MarkClean() { m_savedText = FormatSequence(Frames()); }

QString Document::LastFolder() const {
    if (m_lastFile.isEmpty())
        return {};
    const QString folder = QFileInfo(m_lastFile).absolutePath();
    return folder.endsWith('/') ? folder : folder + '/';
}
