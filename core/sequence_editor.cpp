/*
 * Keeps a Sequence and its undo history in step with a live frame that other code writes to. Each
 * entry point first calls Synced, which copies the live frame into the current frame when its
 * write count has moved. Each call that can change which frame is current ends in ShowCurrent,
 * which copies that frame back and resets the count. Edit and Change take a synced copy of the
 * sequence before the change and hand the history both states.
 */
#include "core/sequence_editor.h"

SequenceEditor::SequenceEditor(DotMatrixFrame &live, std::size_t undoLimit)
    : m_live(live), m_liveWrites(live.Writes()), m_sequence({TimedFrame{live}}),
      m_history(undoLimit) {}

const Sequence &SequenceEditor::Synced() {
    // A stroke drawn straight into the live frame counts as a change.
    if (m_live.Writes() != m_liveWrites) {
        m_sequence.SetCurrentFrame(m_live);
        m_liveWrites = m_live.Writes();
        ++m_revision;
    }
    return m_sequence;
}

bool SequenceEditor::Edit(const std::function<void(DotMatrixFrame &)> &change) {
    const Sequence before = Synced();
    // The Synced call after the change picks up what change wrote, through the live frame's write
    // count.
    change(m_live);
    return m_history.Record(before, Synced());
}

bool SequenceEditor::Change(const std::function<void(Sequence &)> &change) {
    const Sequence before = Synced();
    change(m_sequence);
    // ShowCurrent comes before Record, so the state recorded is the one the live frame now shows.
    ShowCurrent();
    return m_history.Record(before, m_sequence);
}

void SequenceEditor::Show(std::size_t index) {
    Synced();
    m_sequence.GoTo(index);
    ShowCurrent();
}

bool SequenceEditor::Undo() {
    Synced();
    if (!m_history.Undo(m_sequence))
        return false;
    ShowCurrent();
    return true;
}

bool SequenceEditor::Drop() {
    Synced();
    if (!m_history.Drop(m_sequence))
        return false;
    ShowCurrent();
    return true;
}

bool SequenceEditor::Redo() {
    Synced();
    if (!m_history.Redo(m_sequence))
        return false;
    ShowCurrent();
    return true;
}
