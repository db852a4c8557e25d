#pragma once

#include "core/frame.h"
#include "core/sequence.h"

#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

// The undo and redo steps of a sequence, or of one frame alone. Every change, however many dots
// or frames it touches (a click, a whole stroke, CLEAR, LOAD, a transform, text, a paste, a frame
// operation, a duration), is one step. A step keeps, as column codes, only the frames the change
// touched (all of them when the number of frames changed), with the current index and the loop
// setting, so a step of a one-frame edit is small however long the sequence.
class UndoHistory {
public:
    // The number of undo steps kept by default; beyond it the oldest step is dropped.
    static constexpr std::size_t kDefaultLimit = 1000;

    // limit is the number of undo steps kept; 0 counts as 1.
    explicit UndoHistory(std::size_t limit = kDefaultLimit);

    // Records one change that turned before into after. A change that left the sequence as it
    // was (frames, durations, current index and loop) is not recorded and leaves the redo steps
    // alone, so undo never shows a step that does nothing. Otherwise before becomes the newest
    // undo step, the redo steps are dropped, and the oldest undo step goes when there are more
    // than the limit. Returns whether it recorded.
    bool Record(const Sequence &before, const Sequence &after);
    // Sets current back to the newest undo step and keeps current's old state as a redo step.
    // current must be the state the steps lead to (every change since recorded), though the
    // frames the newest step touched may have changed since it was recorded: undo restores them
    // and redo brings back what they held. Returns false, with current unchanged, when there is
    // no undo step.
    bool Undo(Sequence &current);
    // Sets current back to the newest undo step as Undo does, but keeps no redo step: the change
    // is taken back as if it had never been made (a gesture cancelled). Returns false, with
    // current unchanged, when there is no undo step.
    bool Drop(Sequence &current);
    // Sets current to the newest redo step and keeps current's old state as an undo step.
    // Returns false, with current unchanged, when there is no redo step.
    bool Redo(Sequence &current);

    // The same for one frame alone, taken as a sequence of that frame. A history serves either
    // one frame or one sequence: the two kinds of call are not mixed.
    bool Record(const DotMatrixFrame &before, const DotMatrixFrame &after);
    bool Undo(DotMatrixFrame &current);
    bool Redo(DotMatrixFrame &current);

    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    std::size_t UndoSteps() const { return m_undo.size(); }
    std::size_t RedoSteps() const { return m_redo.size(); }

private:
    struct Kept {
        std::size_t index;
        ColumnSequence codes;
        int durationMs;
    };
    // A state to return to: the kept frames replace theirs, or all frames when whole.
    struct Step {
        bool whole;
        std::vector<Kept> frames;
        std::size_t current;
        bool loop;
    };

    static Kept Keep(const Sequence &state, std::size_t index);
    // The step that brings back state, keeping the same frames as step does.
    static Step Counterpart(const Step &step, const Sequence &state);
    static void Restore(const Step &step, Sequence &state);
    void PushUndo(Step step);

    std::size_t m_limit;
    std::deque<Step> m_undo;
    std::vector<Step> m_redo;
};
