#pragma once

#include "core/frame.h"

#include <cstddef>
#include <deque>
#include <vector>

// The undo and redo steps of one frame, each kept as the frame's 40 column codes (the frame is
// lossless in them). Every change to the frame, however many dots it touches (a click, a whole
// stroke, CLEAR, LOAD, a transform, text, a paste), is one step.
class UndoHistory {
public:
    // The number of undo steps kept by default; beyond it the oldest step is dropped.
    static constexpr std::size_t kDefaultLimit = 1000;

    // limit is the number of undo steps kept; 0 counts as 1.
    explicit UndoHistory(std::size_t limit = kDefaultLimit);

    // Records one change that turned before into after. A change that left the frame as it was
    // is not recorded and leaves the redo steps alone, so undo never shows a step that does
    // nothing. Otherwise before becomes the newest undo step, the redo steps are dropped, and
    // the oldest undo step goes when there are more than the limit. Returns whether it recorded.
    bool Record(const DotMatrixFrame &before, const DotMatrixFrame &after);

    // Sets current to the newest undo step and keeps current's old state as a redo step.
    // Returns false, with current unchanged, when there is no undo step.
    bool Undo(DotMatrixFrame &current);
    // Sets current to the newest redo step and keeps current's old state as an undo step.
    // Returns false, with current unchanged, when there is no redo step.
    bool Redo(DotMatrixFrame &current);

    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    std::size_t UndoSteps() const { return m_undo.size(); }
    std::size_t RedoSteps() const { return m_redo.size(); }


private:
    void PushUndo(const ColumnSequence &state);

    std::size_t m_limit;
    std::deque<ColumnSequence> m_undo;
    std::vector<ColumnSequence> m_redo;
};
