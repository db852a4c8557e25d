#pragma once

#include "core/frame.h"
#include "core/sequence.h"
#include "core/undo_history.h"

#include <cstddef>
#include <cstdint>
#include <functional>

// The sequence being edited, its undo history, and the live frame that shows its current frame
// (the process-wide frame the field draws and every frame command works on). The live frame is
// the current frame: the editor's copy of it in the sequence is brought up to date only when the
// live frame was written since (DotMatrixFrame::Writes), and the current frame is loaded into the
// live frame after anything made another frame current.
class SequenceEditor {
public:
    // Starts with a sequence of one frame holding what live holds, at the default duration.
    explicit SequenceEditor(DotMatrixFrame &live,
                            std::size_t undoLimit = UndoHistory::kDefaultLimit);

    // The sequence with the live frame as its current frame: to save, to compare with the state
    // last saved (Sequence::SameFrames), to draw the frames, to play.
    const Sequence &Synced();
    // A number that changes whenever the sequence changes, the live frame included: what shows
    // the sequence needs to look again only when it differs from the one last shown.
    std::uint64_t Revision() {
        Synced();
        return m_revision;
    }

    // Applies change to the live frame as one undo step. Changes made to the live frame directly
    // after it, until the next call on the editor, belong to the same step (the stroke that
    // follows a press). Returns whether anything changed.
    bool Edit(const std::function<void(DotMatrixFrame &)> &change);
    // Applies change to the whole sequence as one undo step (a frame operation, a duration, the
    // loop setting, LOAD), then shows its current frame in the live frame. Returns whether
    // anything changed.
    bool Change(const std::function<void(Sequence &)> &change);
    // Makes frame index current without an undo step, as playback does; an index past the last
    // makes the last current.
    void Show(std::size_t index);

    // Undo and redo of the steps above; the live frame shows the current frame after them.
    // False, with nothing changed, when there is no step.
    bool Undo();
    bool Redo();
    // Takes the newest step back as if it had never been made (see UndoHistory::Drop).
    bool Drop();
    bool CanUndo() const { return m_history.CanUndo(); }
    bool CanRedo() const { return m_history.CanRedo(); }

private:
    // After the sequence changed: the live frame shows its current frame.
    void ShowCurrent() {
        m_live = m_sequence.CurrentFrame();
        m_liveWrites = m_live.Writes();
        ++m_revision;
    }

    DotMatrixFrame &m_live;
    // The live frame's write count when the sequence last took its dots.
    std::uint64_t m_liveWrites;
    Sequence m_sequence;
    UndoHistory m_history;
    std::uint64_t m_revision = 0;
};
