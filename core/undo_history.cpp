#include "core/undo_history.h"

#include <algorithm>

UndoHistory::UndoHistory(std::size_t limit) : m_limit(std::max<std::size_t>(limit, 1)) {}

bool UndoHistory::Record(const DotMatrixFrame &before, const DotMatrixFrame &after) {
    if (before == after)
        return false;
    PushUndo(before.EncodeAll());
    m_redo.clear();
    return true;
}

bool UndoHistory::Undo(DotMatrixFrame &current) {
    if (m_undo.empty())
        return false;
    m_redo.push_back(current.EncodeAll());
    current.DecodeAll(m_undo.back());
    m_undo.pop_back();
    return true;
}

bool UndoHistory::Redo(DotMatrixFrame &current) {
    if (m_redo.empty())
        return false;
    PushUndo(current.EncodeAll());
    current.DecodeAll(m_redo.back());
    m_redo.pop_back();
    return true;
}


void UndoHistory::PushUndo(const ColumnSequence &state) {
    m_undo.push_back(state);
    if (m_undo.size() > m_limit)
        m_undo.pop_front();
}
