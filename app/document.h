#pragma once

#include "core/file_write.h"
#include "core/sequence_editor.h"
#include "core/sequence_file.h"

#include <QObject>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The sequence being edited, as every face of the program shares it: its frames with the live
// frame as the current one, undo and redo, what the file last saved or loaded holds, and that
// file's name. It says when anything changes, so views follow it instead of looking.
class Document : public QObject {
    Q_OBJECT

public:
    // Starts with one frame holding what live holds, saved as it is, and no file.
    explicit Document(DotMatrixFrame &live, QObject *parent = nullptr);

    // The live frame: the current frame, which the field draws. A write to it outside the calls
    // below (the stroke that follows a press) belongs to the last undo step and is announced by
    // the next call on the document, Refresh at the latest.
    DotMatrixFrame &Live() { return m_live; }
    // The sequence, the live frame as its current frame.
    const Sequence &Frames() { return m_editor.Synced(); }

    // Applies change to the live frame, or to the whole sequence, as one undo step. Each says
    // aboutToEdit first, even when nothing changes, then changed when anything did. Return
    // whether anything changed.
    bool Edit(const std::function<void(DotMatrixFrame &)> &change);
    bool Change(const std::function<void(Sequence &)> &change);
    // Undo and redo of those steps, after aboutToEdit; false, with nothing changed, when there is
    // no step.
    bool Undo();
    bool Redo();
    // Takes the newest step back as if it had never been made, leaving no redo step (a gesture
    // cancelled), after aboutToEdit; false, with nothing changed, when there is no step.
    bool DropLastStep();
    bool CanUndo() const { return m_editor.CanUndo(); }
    bool CanRedo() const { return m_editor.CanRedo(); }
    // Makes frame index current without an undo step and without aboutToEdit, as playback does.
    void Show(std::size_t index);
    // Says changed when the live frame was written since the last announcement.
    void Refresh();

    // Reads the file at path and, when it could be read, puts its content in place of the
    // sequence as one undo step (see DecodeSequence: a pattern file's line is decoded over the
    // current frame, which becomes the only one); the document is then clean exactly while it
    // equals what the file gives on its own. load tells what was read. The file's failure, with
    // the document unchanged, otherwise.
    FileOutcome Load(const QString &path, SequenceLoad &load);
    // Writes the sequence to path as SAVE does; once it is there, the document is clean and path
    // is its file. On failure nothing of the document changes.
    FileOutcome Save(const QString &path);
    // Whether SAVE would write other than what the file last saved or loaded holds (at the start,
    // what the document started with, or what MarkClean last took).
    bool IsDirty();
    // Counts the sequence as it is now as saved.
    void MarkClean();
    // The file last loaded or saved, with its full path; empty before the first.
    const QString &LastFile() const { return m_lastFile; }
    // Its folder, ending in a slash; empty before the first.
    QString LastFolder() const;

signals:
    // An edit, an undo or a redo is about to run: playback stops for it.
    void aboutToEdit();
    // The sequence changed: its frames, durations, loop setting, or which frame is current.
    void changed();
    // Whether there is a step to undo or to redo changed.
    void undoStateChanged(bool canUndo, bool canRedo);

private:
    // Says changed (and undoStateChanged) for whatever changed since the last time; stepped: an
    // undo step was just recorded, undone or redone.
    void Announce(bool stepped);

    DotMatrixFrame &m_live;
    SequenceEditor m_editor{m_live};
    // What the file last saved or loaded holds, as SAVE would write it.
    std::string m_savedText;
    QString m_lastFile;
    std::uint64_t m_announced = m_editor.Revision();
    // The current frame as last announced. Outside the steps only it can change: by which frame
    // is current, or by writes to the live frame.
    std::size_t m_shownIndex = 0;
    DotMatrixFrame m_shownFrame = m_live;
    bool m_couldUndo = false;
    bool m_couldRedo = false;
};
