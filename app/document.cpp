#include "app/document.h"

#include <QFile>
#include <QFileInfo>

Document::Document(DotMatrixFrame &live, QObject *parent) : QObject(parent), m_live(live) {
    MarkClean();
}

bool Document::Edit(const std::function<void(DotMatrixFrame &)> &change) {
    emit aboutToEdit();
    const bool changedAny = m_editor.Edit(change);
    Announce();
    return changedAny;
}

bool Document::Change(const std::function<void(Sequence &)> &change) {
    emit aboutToEdit();
    const bool changedAny = m_editor.Change(change);
    Announce();
    return changedAny;
}

bool Document::Undo() {
    emit aboutToEdit();
    const bool undone = m_editor.Undo();
    Announce();
    return undone;
}

bool Document::Redo() {
    emit aboutToEdit();
    const bool redone = m_editor.Redo();
    Announce();
    return redone;
}

void Document::Show(std::size_t index) {
    m_editor.Show(index);
    Announce();
}

void Document::Refresh() { Announce(); }

void Document::Announce() {
    if (const std::uint64_t revision = m_editor.Revision(); revision != m_announced) {
        m_announced = revision;
        emit changed();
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
    Change([&](Sequence &sequence) { load = DecodeSequence(text, sequence); });
    // A pattern file's line leaves the columns it does not reach as they were, so the work is
    // clean only when it equals what the file gives on its own.
    Sequence alone;
    DecodeSequence(text, alone);
    m_savedText = FormatSequence(alone);
    m_lastFile = QFileInfo(path).absoluteFilePath();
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
