/*
 * Keeps undo steps in a deque, trimmed from the front at the limit, and redo steps in a vector. A
 * step saves encoded frames with their indices and durations, plus the current index and the loop
 * setting. Undo and Redo first build the opposite step from the live sequence over the same
 * frames, then restore. The frame-only calls wrap the frame in a one-frame sequence.
 */
#include "core/undo_history.h"

#include <algorithm>

namespace {

// A one-frame sequence for the frame-only calls.
Sequence Alone(const DotMatrixFrame &frame) { return Sequence({TimedFrame{frame}}); }

} // namespace

UndoHistory::UndoHistory(std::size_t limit) : m_limit(std::max<std::size_t>(limit, 1)) {}

bool UndoHistory::Record(const Sequence &before, const Sequence &after) {
    if (before == after)
        return false;
    // The step is whole when the frame count changed, since indices no longer line up. A change of
    // only the current index or the loop keeps no frames, yet it is still a step.
    Step step{before.Count() != after.Count(), {}, before.Current(), before.Loop()};
    for (std::size_t i = 0; i < before.Count(); ++i)
        if (step.whole || !(before.At(i) == after.At(i)))
            step.frames.push_back(Keep(before, i));
    PushUndo(std::move(step));
    m_redo.clear();
    return true;
}

bool UndoHistory::Undo(Sequence &current) {
    if (m_undo.empty())
        return false;
    // The counterpart must be taken before Restore overwrites current, or the redo step would hold
    // the restored state.
    m_redo.push_back(Counterpart(m_undo.back(), current));
    Restore(m_undo.back(), current);
    m_undo.pop_back();
    return true;
}

bool UndoHistory::Drop(Sequence &current) {
    if (m_undo.empty())
        return false;
    Restore(m_undo.back(), current);
    m_undo.pop_back();
    return true;
}

bool UndoHistory::Redo(Sequence &current) {
    if (m_redo.empty())
        return false;
    // Goes through PushUndo, so the limit holds, but the remaining redo steps stay.
    PushUndo(Counterpart(m_redo.back(), current));
    Restore(m_redo.back(), current);
    m_redo.pop_back();
    return true;
}

bool UndoHistory::Record(const DotMatrixFrame &before, const DotMatrixFrame &after) {
    return Record(Alone(before), Alone(after));
}

bool UndoHistory::Undo(DotMatrixFrame &current) {
    Sequence sequence = Alone(current);
    if (!Undo(sequence))
        return false;
    current = sequence.CurrentFrame();
    return true;
}

bool UndoHistory::Redo(DotMatrixFrame &current) {
    Sequence sequence = Alone(current);
    if (!Redo(sequence))
        return false;
    current = sequence.CurrentFrame();
    return true;
}

UndoHistory::Kept UndoHistory::Keep(const Sequence &state, std::size_t index) {
    return {index, state.At(index).frame.EncodeAll(), state.At(index).durationMs};
}

UndoHistory::Step UndoHistory::Counterpart(const Step &step, const Sequence &state) {
    Step back{step.whole, {}, state.Current(), state.Loop()};
    if (step.whole)
        for (std::size_t i = 0; i < state.Count(); ++i)
            back.frames.push_back(Keep(state, i));
    else
        for (const Kept &kept : step.frames)
            back.frames.push_back(Keep(state, kept.index));
    return back;
}

void UndoHistory::Restore(const Step &step, Sequence &state) {
    const auto timed = [](const Kept &kept) {
        TimedFrame frame{{}, kept.durationMs};
        frame.frame.DecodeAll(kept.codes);
        return frame;
    };
    if (step.whole) {
        std::vector<TimedFrame> frames;
        for (const Kept &kept : step.frames)
            frames.push_back(timed(kept));
        // A whole step replaces the sequence outright, so the frame count it had when recorded
        // comes back.
        state = Sequence(std::move(frames));
    } else {
        for (const Kept &kept : step.frames)
            state.SetFrame(kept.index, timed(kept));
    }
    // The index and the loop are set after the frames, once the restored frames are in place.
    state.GoTo(step.current);
    state.SetLoop(step.loop);
}

void UndoHistory::PushUndo(Step step) {
    m_undo.push_back(std::move(step));
    if (m_undo.size() > m_limit)
        m_undo.pop_front();
}
